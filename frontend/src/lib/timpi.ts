// The page's timers. The page tests shorten them through window.__velmoraTimpi, set before the
// page's scripts run, so that they never wait through the real durations.
export interface Timpi {
  reimprospatare: number;
  pauzaPoarta: number;
}

declare global {
  interface Window {
    __velmoraTimpi?: Partial<Timpi>;
  }
}

const implicite: Timpi = { reimprospatare: 20000, pauzaPoarta: 700 };

export function timpi(): Timpi {
  const t = typeof window !== 'undefined' ? window.__velmoraTimpi : undefined;
  return { ...implicite, ...(t ?? {}) };
}

export const incercariPoarta = 43;
