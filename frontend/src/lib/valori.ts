// Records from the native side are read defensively: a missing or mistyped field takes the
// empty value of its type.
export function obiect(v: unknown): Record<string, unknown> | null {
  return v !== null && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
}

export function text(v: unknown): string {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' || typeof v === 'boolean') return String(v);
  return '';
}

export function numar(v: unknown): number {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : 0;
}

export function lista(v: unknown): unknown[] {
  return Array.isArray(v) ? v : [];
}

export function formatNumar(n: number): string {
  return n.toLocaleString('ro-RO');
}

// Keyed lists need unique ids: records without one, or repeating one, are left out.
export function unice<T extends { id: string }>(x: (T | null)[]): T[] {
  const vazute = new Set<string>();
  const rezultat: T[] = [];
  for (const e of x) {
    if (!e || vazute.has(e.id)) continue;
    vazute.add(e.id);
    rezultat.push(e);
  }
  return rezultat;
}
