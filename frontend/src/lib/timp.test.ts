import { describe, expect, it } from 'vitest';
import { grupePeZile, momentScurt } from './timp';
import type { Conversatie } from './tipuri';

// A fixed clock: 16 December 2026, 14:30 local time.
const acum = new Date(2026, 11, 16, 14, 30);
const local = (zi: number, ora: number, minut: number, luna = 11) => new Date(2026, luna, zi, ora, minut).toISOString();

describe('momentScurt', () => {
  it.each([
    ['today shows only the time', local(16, 9, 5), '09:05'],
    ['yesterday just before midnight', local(15, 23, 59), 'ieri, 23:59'],
    ['yesterday just after midnight', local(15, 0, 0), 'ieri, 00:00'],
    ['older shows day and short month', local(3, 8, 7), '3 dec., 08:07'],
    ['another month', local(28, 18, 40, 10), '28 nov., 18:40'],
  ])('%s', (_, moment, asteptat) => {
    expect(momentScurt(moment, acum)).toBe(asteptat);
  });

  it.each([[''], [undefined], ['nu e o dată']])('gives an empty label for %j', (moment) => {
    expect(momentScurt(moment as string | undefined, acum)).toBe('');
  });
});

describe('grupePeZile', () => {
  const conv = (id: string, titlu: string, atinsa?: string): Conversatie => ({ id, titlu, atinsa });

  it('puts conversations in the four groups in their order, leaving out empty ones', () => {
    const lista = [
      conv('vechi', 'Raport lunar', new Date(acum.getTime() - 30 * 864e5).toISOString()),
      conv('azi', 'Backup', local(16, 0, 1)),
      conv('ieri', 'Rețea', local(15, 21, 0)),
      conv('cinci', 'Docker', new Date(acum.getTime() - 5 * 864e5).toISOString()),
      conv('azi2', 'Kernel', local(16, 14, 0)),
    ];
    const grupe = grupePeZile(lista, '', acum);
    expect(grupe.map((g) => [g.nume, g.conversatii.map((c) => c.id)])).toEqual([
      ['Astăzi', ['azi', 'azi2']],
      ['Ieri', ['ieri']],
      ['7 zile anterioare', ['cinci']],
      ['Mai vechi', ['vechi']],
    ]);
  });

  it('counts 40 hours ago, late on the day before yesterday, as yesterday', () => {
    const patruzeci = new Date(acum.getTime() - 40 * 3600e3);
    expect(patruzeci.getDate()).toBe(14);
    expect(grupePeZile([conv('a', 'x', patruzeci.toISOString())], '', acum)[0].nume).toBe('Ieri');
  });

  it('puts a conversation with a missing or broken timestamp among the old ones', () => {
    expect(grupePeZile([conv('a', 'x'), conv('b', 'y', 'ieri')], '', acum)).toEqual([
      { nume: 'Mai vechi', conversatii: [conv('a', 'x'), conv('b', 'y', 'ieri')] },
    ]);
  });

  it('filters by title without regard to case', () => {
    const lista = [conv('a', 'Backup NAS', local(16, 1, 0)), conv('b', 'Rețea', local(16, 2, 0))];
    expect(grupePeZile(lista, 'nas', acum)[0].conversatii.map((c) => c.id)).toEqual(['a']);
    expect(grupePeZile(lista, 'nimic', acum)).toEqual([]);
  });
});
