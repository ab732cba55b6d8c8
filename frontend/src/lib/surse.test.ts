import { describe, expect, it } from 'vitest';
import { colectii, filtreazaSurse, numeDinCale, stareAfisata } from './surse.svelte';
import { adresaCurata } from './setari.svelte';
import type { Sursa } from './tipuri';

const sursa = (id: string, nume: string, cale: string, colectie: string): Sursa => ({
  id, nume, cale, colectie, descriere: '', detalii: '', fragmente: 0, stare: 'indexat', activa: true,
});

describe('sources helpers', () => {
  it('lists the catch-all first and counts each collection', () => {
    const s = [sursa('1', 'a', '/a', 'Toate sursele'), sursa('2', 'b', '/b', 'Cod'), sursa('3', 'c', '/c', 'Cod')];
    expect(colectii(s)).toEqual([
      { nume: 'Toate sursele', numar: 3 },
      { nume: 'Cod', numar: 2 },
    ]);
  });

  it('searches name and path as one text, within the chosen collection', () => {
    const s = [sursa('1', 'api', 'srv/cod', 'Cod'), sursa('2', 'docs', '/d', 'Toate sursele')];
    expect(filtreazaSurse(s, 'Toate sursele', 'zzz').map((x) => x.id)).toEqual([]);
    expect(filtreazaSurse(s, 'Toate sursele', 'PISR').map((x) => x.id)).toEqual(['1']);
    expect(filtreazaSurse(s, 'Cod', '').map((x) => x.id)).toEqual(['1']);
  });

  it.each([
    ['C:\\proiecte\\api\\', 'api'],
    ['/', '/'],
    ['/home/u/docs', 'docs'],
    ['~/note.md', 'note.md'],
    ['simplu', 'simplu'],
  ])('names a source at %j %j', (cale, nume) => {
    expect(numeDinCale(cale)).toBe(nume);
  });

  it('labels every state, unknown ones as they are', () => {
    expect(['indexat', 'indexare', 'esuat', 'nou', 'altceva', 'constructor'].map((x) => stareAfisata(x).eticheta)).toEqual([
      'Indexat', 'Se indexează…', 'Eșuat', 'În așteptare', 'altceva', 'constructor',
    ]);
  });

  it('saves a server address without surrounding spaces and trailing slashes', () => {
    expect(adresaCurata('  http://10.1.2.3:8099///  ')).toBe('http://10.1.2.3:8099');
  });
});
