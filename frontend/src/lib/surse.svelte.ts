// The knowledge-sources screen's state: the list, its collections and filters, the add form and
// the description editor.
import { api, textEroare } from './api';
import { asculta } from './punte';
import type { Sursa } from './tipuri';
import { lista, numar, obiect, text, unice } from './valori';

export const toateSursele = 'Toate sursele';

export const stariSursa: Record<string, { eticheta: string; fel: '' | 'ok' | 'atentie' | 'rau' }> = {
  indexat: { eticheta: 'Indexat', fel: 'ok' },
  indexare: { eticheta: 'Se indexează…', fel: 'atentie' },
  esuat: { eticheta: 'Eșuat', fel: 'rau' },
  nou: { eticheta: 'În așteptare', fel: '' },
};

export function stareAfisata(stare: string): { eticheta: string; fel: '' | 'ok' | 'atentie' | 'rau' } {
  return Object.prototype.hasOwnProperty.call(stariSursa, stare) ? stariSursa[stare] : { eticheta: stare, fel: '' };
}

export function citesteSursa(v: unknown): Sursa | null {
  const o = obiect(v);
  if (!o || text(o.id) === '') return null;
  return {
    id: text(o.id),
    nume: text(o.nume),
    cale: text(o.cale),
    colectie: text(o.colectie),
    descriere: text(o.descriere),
    detalii: text(o.detalii),
    fragmente: numar(o.fragmente),
    indexata: text(o.indexata),
    stare: text(o.stare),
    activa: o.activa === true,
  };
}

// The last non-empty component of a path split at "/" and "\", or the whole path.
export function numeDinCale(cale: string): string {
  const parti = cale.split(/[\\/]/).filter((p) => p !== '');
  return parti.length > 0 ? parti[parti.length - 1] : cale;
}

export function colectii(surse: Sursa[]): { nume: string; numar: number }[] {
  const rezultat = [{ nume: toateSursele, numar: surse.length }];
  for (const s of surse) {
    if (s.colectie === toateSursele) continue;
    const c = rezultat.find((x) => x.nume === s.colectie);
    if (c) c.numar++;
    else rezultat.push({ nume: s.colectie, numar: 1 });
  }
  return rezultat;
}

export function filtreazaSurse(surse: Sursa[], colectie: string, cautare: string): Sursa[] {
  const c = cautare.toLowerCase();
  return surse.filter(
    (s) => (colectie === toateSursele || s.colectie === colectie) && (s.nume + s.cale).toLowerCase().includes(c),
  );
}

export class StareSurse {
  surse = $state<Sursa[]>([]);
  cautare = $state('');
  colectie = $state(toateSursele);
  formular = $state(false);
  cale = $state('');
  fel = $state<'folder' | 'fisier'>('folder');
  descriere = $state('');
  eroare = $state('');
  editata = $state<string | null>(null);
  descriereEditata = $state('');

  colectii = $derived(colectii(this.surse));
  aratate = $derived(filtreazaSurse(this.surse, this.colectie, this.cautare));
  total = $derived(this.surse.reduce((t, s) => t + s.fragmente, 0));

  #laSchimbare: () => void;
  #faraEveniment: (() => void) | null = null;
  #distrus = false;

  constructor(laSchimbare: () => void) {
    this.#laSchimbare = laSchimbare;
  }

  porneste(): () => void {
    this.#faraEveniment = asculta('velmora:surse', () => void this.incarca());
    void this.incarca();
    return () => {
      this.#distrus = true;
      this.#faraEveniment?.();
      this.#faraEveniment = null;
    };
  }

  incarca = async (): Promise<void> => {
    let r: unknown = [];
    try {
      r = await api.surse();
    } catch {
      r = [];
    }
    if (this.#distrus) return;
    this.surse = unice(lista(r).map(citesteSursa));
    this.#laSchimbare();
  };

  comutaFormular(): void {
    this.formular = !this.formular;
  }

  async alege(fel: 'folder' | 'fisier'): Promise<void> {
    try {
      const cale = text(fel === 'folder' ? await api.alegeFolder() : await api.alegeFisier());
      if (!cale) return;
      this.cale = cale;
      this.fel = fel;
      this.formular = true;
    } catch (e) {
      this.eroare = textEroare(e);
    }
  }

  renunta(): void {
    this.formular = false;
    this.cale = '';
    this.descriere = '';
  }

  async adauga(): Promise<void> {
    if (this.cale.trim() === '') return;
    this.eroare = '';
    try {
      await api.adaugaSursa(numeDinCale(this.cale), this.fel, this.cale, toateSursele, this.descriere.trim());
    } catch (e) {
      this.eroare = textEroare(e);
      return;
    }
    this.cale = '';
    this.descriere = '';
    this.formular = false;
    await this.incarca();
  }

  editeaza(s: Sursa): void {
    this.editata = s.id;
    this.descriereEditata = s.descriere;
  }

  inchideEditorul(): void {
    this.editata = null;
  }

  async salveazaDescrierea(s: Sursa): Promise<void> {
    try {
      await api.schimbaSursa(s.id, '', this.descriereEditata.trim());
    } catch {
      // The editor stays open so that nothing typed is lost.
      return;
    }
    this.editata = null;
    await this.incarca();
  }

  async #actiune(f: () => Promise<unknown>): Promise<void> {
    try {
      await f();
    } catch {
      return;
    }
    await this.incarca();
  }

  comuta = (s: Sursa) => this.#actiune(() => api.comutaSursa(s.id, !s.activa));
  reindexeaza = (s: Sursa) => this.#actiune(() => api.reindexeaza(s.id));
  sterge = (s: Sursa) => this.#actiune(() => api.stergeSursa(s.id));
}
