// Short Romanian time labels and the grouping of conversations by how recently they were touched.
import type { Conversatie } from './tipuri';

const ZI_MS = 24 * 60 * 60 * 1000;

function aceeasiZi(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

function ziuaDinainte(d: Date): Date {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() - 1);
}

export function momentScurt(moment: string | undefined | null, acum: Date = new Date()): string {
  if (!moment) return '';
  const d = new Date(moment);
  if (isNaN(d.getTime())) return '';
  const ora = d.toLocaleTimeString('ro-RO', { hour: '2-digit', minute: '2-digit' });
  if (aceeasiZi(d, acum)) return ora;
  if (aceeasiZi(d, ziuaDinainte(acum))) return 'ieri, ' + ora;
  return d.toLocaleDateString('ro-RO', { day: 'numeric', month: 'short' }) + ', ' + ora;
}

export const numeGrupe = ['Astăzi', 'Ieri', '7 zile anterioare', 'Mai vechi'] as const;

export interface Grupa {
  nume: (typeof numeGrupe)[number];
  conversatii: Conversatie[];
}

function grupaDe(atinsa: string | undefined, acum: Date): Grupa['nume'] {
  const d = new Date(atinsa ?? '');
  if (isNaN(d.getTime())) return 'Mai vechi';
  if (aceeasiZi(d, acum)) return 'Astăzi';
  const zile = Math.floor((acum.getTime() - d.getTime()) / ZI_MS);
  if (zile <= 1) return 'Ieri';
  if (zile <= 7) return '7 zile anterioare';
  return 'Mai vechi';
}

export function filtreaza(conversatii: Conversatie[], cautare: string): Conversatie[] {
  const c = cautare.toLowerCase();
  if (!c) return conversatii;
  return conversatii.filter((x) => String(x.titlu ?? '').toLowerCase().includes(c));
}

export function grupePeZile(conversatii: Conversatie[], cautare = '', acum: Date = new Date()): Grupa[] {
  const grupe = new Map<Grupa['nume'], Conversatie[]>();
  for (const c of filtreaza(conversatii, cautare)) {
    const n = grupaDe(c.atinsa, acum);
    const lista = grupe.get(n);
    if (lista) lista.push(c);
    else grupe.set(n, [c]);
  }
  return numeGrupe.filter((n) => grupe.has(n)).map((n) => ({ nume: n, conversatii: grupe.get(n)! }));
}
