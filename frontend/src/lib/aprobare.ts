// What the approval prompt derives from a request.
import type { CerereAprobare } from './tipuri';

export function esteScriere(c: CerereAprobare): boolean {
  return c.unealta === 'write_file';
}

// The folder of a file write's target, trailing separator kept; "" for commands and bare names.
export function folderAprobare(c: CerereAprobare): string {
  if (!esteScriere(c)) return '';
  const tinta = c.tinta ?? '';
  const i = Math.max(tinta.lastIndexOf('/'), tinta.lastIndexOf('\\'));
  return i < 0 ? '' : tinta.slice(0, i + 1);
}

export type FelRand = 'adaugat' | 'sters' | 'neschimbat';

export function randuriDiff(diff: string | undefined): { text: string; fel: FelRand }[] {
  return (diff ?? '').split('\n').map((text) => ({
    text,
    fel: text.startsWith('+') ? 'adaugat' : text.startsWith('-') ? 'sters' : 'neschimbat',
  }));
}
