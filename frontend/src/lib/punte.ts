// The bridge to the native side: calls by operation name that settle once, and named events.
// The window shell offers one QWebChannel object "velmora"; tests install their own transport
// under window.__velmoraTransport before the page's scripts run.

export interface Transport {
  cheama(id: string, operatie: string, argumenteJson: string): void;
  laRaspuns(cb: (id: string, ok: boolean, json: string) => void): void;
  laEveniment(cb: (nume: string, json: string) => void): void;
}

interface ObiectQt {
  cheama(id: string, operatie: string, argumenteJson: string): void;
  raspuns: { connect(cb: (id: string, ok: boolean, json: string) => void): void };
  eveniment: { connect(cb: (nume: string, json: string) => void): void };
}

interface CanalQt {
  objects: Record<string, ObiectQt | undefined>;
}

declare global {
  interface Window {
    __velmoraTransport?: Transport;
    velmoraPunte?: { cheama: typeof cheama; asculta: typeof asculta };
    qt?: { webChannelTransport: unknown };
    QWebChannel?: new (transport: unknown, gata: (canal: CanalQt) => void) => unknown;
  }
}

interface Asteptare {
  rezolva: (v: unknown) => void;
  respinge: (e: Error) => void;
}

const asteapta = new Map<string, Asteptare>();
const ascultatori = new Map<string, Set<(payload: unknown) => void>>();
let urmatorul = 0;
let transport: Promise<Transport> | null = null;

function laRaspuns(id: string, ok: boolean, json: string): void {
  const a = asteapta.get(id);
  if (!a) return;
  asteapta.delete(id);
  if (!ok) {
    a.respinge(new Error(String(json ?? '')));
    return;
  }
  if (json === '' || json === undefined || json === null) {
    a.rezolva(undefined);
    return;
  }
  try {
    a.rezolva(JSON.parse(json));
  } catch {
    a.respinge(new Error('răspuns nevalid de la aplicație'));
  }
}

function laEveniment(nume: string, json: string): void {
  const set = ascultatori.get(nume);
  if (!set || set.size === 0) return;
  let payload: unknown = null;
  try {
    payload = typeof json === 'string' ? JSON.parse(json) : json;
  } catch {
    payload = null;
  }
  // A listener may unsubscribe while the event is delivered: iterate over a copy.
  for (const fn of Array.from(set)) {
    try {
      fn(payload);
    } catch (e) {
      console.error(e);
    }
  }
}

function incarcaScript(adresa: string): Promise<void> {
  return new Promise((rezolva, respinge) => {
    const s = document.createElement('script');
    s.src = adresa;
    s.onload = () => rezolva();
    s.onerror = () => respinge(new Error('nu pot încărca ' + adresa));
    document.head.appendChild(s);
  });
}

async function transportQt(): Promise<Transport> {
  await incarcaScript('/qwebchannel.js');
  const QWebChannel = window.QWebChannel;
  if (!QWebChannel || !window.qt) throw new Error('punte indisponibilă');
  const obiect = await new Promise<ObiectQt>((rezolva, respinge) => {
    new QWebChannel(window.qt!.webChannelTransport, (canal) => {
      const o = canal.objects['velmora'];
      if (o) rezolva(o);
      else respinge(new Error('punte indisponibilă'));
    });
  });
  return {
    cheama: (id, operatie, argumente) => obiect.cheama(id, operatie, argumente),
    laRaspuns: (cb) => obiect.raspuns.connect(cb),
    laEveniment: (cb) => obiect.eveniment.connect(cb),
  };
}

function transportAbsent(): Transport {
  let raspunde: (id: string, ok: boolean, json: string) => void = () => {};
  return {
    cheama: (id) => queueMicrotask(() => raspunde(id, false, 'punte indisponibilă')),
    laRaspuns: (cb) => {
      raspunde = cb;
    },
    laEveniment: () => {},
  };
}

function deschide(): Promise<Transport> {
  if (transport) return transport;
  const gata = async (): Promise<Transport> => {
    let t: Transport;
    if (window.__velmoraTransport) t = window.__velmoraTransport;
    else if (window.qt) t = await transportQt();
    else t = transportAbsent();
    t.laRaspuns(laRaspuns);
    t.laEveniment(laEveniment);
    return t;
  };
  transport = gata();
  return transport;
}

export function cheama(operatie: string, ...argumente: unknown[]): Promise<unknown> {
  const id = 'c' + ++urmatorul + '-' + Date.now().toString(36);
  return new Promise<unknown>((rezolva, respinge) => {
    asteapta.set(id, { rezolva, respinge });
    let json: string;
    try {
      json = JSON.stringify(argumente);
    } catch (e) {
      asteapta.delete(id);
      respinge(e instanceof Error ? e : new Error(String(e)));
      return;
    }
    deschide().then(
      (t) => t.cheama(id, operatie, json),
      (e: unknown) => {
        asteapta.delete(id);
        respinge(e instanceof Error ? e : new Error(String(e)));
      },
    );
  });
}

export function asculta(nume: string, fn: (payload: unknown) => void): () => void {
  void deschide();
  let set = ascultatori.get(nume);
  if (!set) {
    set = new Set();
    ascultatori.set(nume, set);
  }
  set.add(fn);
  return () => {
    const s = ascultatori.get(nume);
    if (!s) return;
    s.delete(fn);
    if (s.size === 0) ascultatori.delete(nume);
  };
}
