// The conversation screen's state: the list, the open conversation, the turn streaming in and
// the pending approval request.
import { tick } from 'svelte';
import { api, textEroare } from './api';
import { imparteInBlocuri } from './markdown';
import { asculta } from './punte';
import type { CerereAprobare, Conversatie, Mesaj, RaspunsViu } from './tipuri';
import { lista, numar, obiect, text, unice } from './valori';

export function citesteConversatie(v: unknown): Conversatie | null {
  const o = obiect(v);
  if (!o || text(o.id) === '') return null;
  return {
    id: text(o.id),
    titlu: text(o.titlu),
    agent: text(o.agent),
    mod: text(o.mod),
    acces: text(o.acces),
    gandire: o.gandire === true,
    atinsa: text(o.atinsa),
  };
}

function citesteMesaje(v: unknown): Mesaj[] {
  const rezultat: Mesaj[] = [];
  const vazute = new Set<string>();
  lista(v).forEach((x, i) => {
    const o = obiect(x);
    if (!o) return;
    let id = text(o.id);
    // A message without a usable id still shows, under a key of its own.
    if (id === '' || vazute.has(id)) id = `#${i}:${id}`;
    vazute.add(id);
    rezultat.push({ id, rol: text(o.rol), text: text(o.text), creat: text(o.creat), unelte: o.unelte });
  });
  return rezultat;
}

export function citesteCerere(v: unknown): CerereAprobare | null {
  const o = obiect(v);
  if (!o || text(o.id) === '') return null;
  return {
    id: text(o.id),
    unealta: text(o.unealta),
    titlu: text(o.titlu),
    tinta: text(o.tinta),
    diff: text(o.diff),
    adaugate: typeof o.adaugate === 'number' ? o.adaugate : undefined,
    sterse: typeof o.sterse === 'number' ? o.sterse : undefined,
  };
}

const blocuriPeGrupa = 32;
const caracterePeCadru = 1500;

export const anuntGata = 'Răspunsul agentului e gata.';

export class StareConversatii {
  lista = $state<Conversatie[]>([]);
  curenta = $state<Conversatie | null>(null);
  mesaje = $state<Mesaj[]>([]);
  cautare = $state('');
  compozitor = $state('');
  ocupat = $state(false);
  curent = $state<RaspunsViu | null>(null);
  aprobare = $state<CerereAprobare | null>(null);
  eroare = $state('');
  loc = $state(0);
  note = $state<string[]>([]);
  anunt = $state('');
  // The live text as rendered: finished blocks, which never change again, in groups of a few
  // dozen (so that the view handles a long reply as a few hundred pieces), and the growing tail.
  grupeViu = $state.raw<string[][]>([]);
  coadaViu = $state('');

  #agent: string;
  #faraConversatie: (() => void) | null = null;
  #faraAprobari: (() => void) | null = null;
  #faraSesiune: (() => void) | null = null;
  #raspunde = false;
  #distrus = false;
  // Text and thinking pieces arrive by the thousand; they reach the view once per frame.
  #textInAsteptare = '';
  #gandireInAsteptare = '';
  #neafisat = '';
  #cadruProgramat = false;
  #derulareCeruta = false;
  #derulare: () => void = () => {};

  constructor(agent: string) {
    this.#agent = agent;
  }

  setDerulare(f: () => void): void {
    this.#derulare = f;
  }

  async porneste(): Promise<void> {
    this.#faraAprobari = asculta('velmora:aprobare', (p) => {
      const c = citesteCerere(p);
      if (c) this.aprobare = c;
    });
    this.#faraSesiune = asculta('velmora:sesiune', (p) => {
      if (obiect(p)?.vie === true) void this.#reincarca();
    });
    let rezultat: unknown = [];
    try {
      rezultat = await api.conversatii(this.#agent);
    } catch {
      rezultat = [];
    }
    if (this.#distrus) return;
    this.lista = unice(lista(rezultat).map(citesteConversatie));
    if (!this.curenta && this.lista.length > 0) await this.deschide(this.lista[0]);
  }

  opreste(): void {
    this.#distrus = true;
    this.#faraConversatie?.();
    this.#faraConversatie = null;
    this.#faraAprobari?.();
    this.#faraAprobari = null;
    this.#faraSesiune?.();
    this.#faraSesiune = null;
  }

  // Lists read while the service was away come back empty (a turn that ends as the service
  // stops reloads into nothing): once the session is re-attached, read them again.
  async #reincarca(): Promise<void> {
    let conversatii: unknown = null;
    try {
      conversatii = await api.conversatii(this.#agent);
    } catch {
      conversatii = null;
    }
    if (this.#distrus || conversatii === null) return;
    this.lista = unice(lista(conversatii).map(citesteConversatie));
    const c = this.curenta;
    if (!c) {
      if (this.lista.length > 0) await this.deschide(this.lista[0]);
      return;
    }
    this.curenta = this.lista.find((x) => x.id === c.id) ?? c;
    // A turn that was running when the link dropped may have died with the service, and then no
    // "inchis" ever comes: release the composer and show what the service stored. A turn that
    // still runs ends with its own "inchis", which reloads the messages again.
    if (this.ocupat || this.curent) {
      this.ocupat = false;
      this.loc = 0;
      this.curent = null;
      this.#renuntaLaBucati();
    }
    let mesaje: unknown = null;
    try {
      mesaje = await api.mesaje(c.id);
    } catch {
      mesaje = null;
    }
    // A message sent meanwhile keeps its turn's view.
    if (this.#distrus || mesaje === null || this.curenta?.id !== c.id || this.ocupat || this.curent) return;
    this.mesaje = citesteMesaje(mesaje);
  }

  async deschide(c: Conversatie): Promise<void> {
    if (this.curenta?.id === c.id && this.#faraConversatie) return;
    this.#faraConversatie?.();
    this.#faraConversatie = null;
    this.curenta = c;
    // A turn of the conversation left behind can no longer end here: release the composer.
    this.ocupat = false;
    this.loc = 0;
    this.note = [];
    this.eroare = '';
    this.anunt = '';
    this.curent = null;
    this.aprobare = null;
    this.#renuntaLaBucati();
    let mesaje: unknown = [];
    try {
      mesaje = await api.mesaje(c.id);
    } catch {
      mesaje = [];
    }
    if (this.#distrus || this.curenta?.id !== c.id) return;
    this.mesaje = citesteMesaje(mesaje);
    // A second opening of the same conversation may have subscribed while this one waited.
    (this.#faraConversatie as (() => void) | null)?.();
    this.#faraConversatie = asculta('velmora:' + c.id, (p) => this.laEveniment(c.id, p));
    this.#cereDerulare();
  }

  async noua(): Promise<void> {
    let c: Conversatie | null = null;
    try {
      c = citesteConversatie(await api.convNoua(this.#agent));
    } catch (e) {
      this.eroare = textEroare(e);
      return;
    }
    if (!c || this.#distrus) return;
    this.lista = [c, ...this.lista.filter((x) => x.id !== c!.id)];
    await this.deschide(c);
  }

  async sterge(c: Conversatie): Promise<void> {
    try {
      await api.convSterge(c.id);
    } catch {
      // The conversation is still on the server: keep it listed.
      return;
    }
    this.lista = this.lista.filter((x) => x.id !== c.id);
    if (this.curenta?.id !== c.id) return;
    this.#faraConversatie?.();
    this.#faraConversatie = null;
    this.curenta = null;
    this.mesaje = [];
    this.curent = null;
    this.ocupat = false;
    this.loc = 0;
    this.note = [];
    this.eroare = '';
    if (this.lista.length > 0) await this.deschide(this.lista[0]);
  }

  #inlocuieste(v: unknown): void {
    const c = citesteConversatie(v);
    if (!c) return;
    this.lista = this.lista.map((x) => (x.id === c.id ? c : x));
    if (this.curenta?.id === c.id) this.curenta = c;
  }

  async schimba(modificare: { mod?: string; acces?: string }): Promise<void> {
    const c = this.curenta;
    if (!c) return;
    try {
      this.#inlocuieste(await api.convSchimba(c.id, { titlu: '', model: '', mod: modificare.mod ?? '', acces: modificare.acces ?? '' }));
    } catch {
      // The conversation stays as it was.
    }
  }

  async comutaGandirea(pornita: boolean): Promise<void> {
    const c = this.curenta;
    if (!c) return;
    try {
      this.#inlocuieste(await api.comutaGandirea(c.id, pornita));
    } catch {
      // The conversation stays as it was.
    }
  }

  async trimite(): Promise<void> {
    const t = this.compozitor.trim();
    const c = this.curenta;
    if (!t || this.ocupat || !c) return;
    this.compozitor = '';
    this.eroare = '';
    this.ocupat = true;
    const acum = new Date();
    this.mesaje.push({ id: 'tmp-' + acum.getTime(), rol: 'user', text: t, creat: acum.toISOString() });
    this.curent = { rol: 'assistant', text: '', gandire: '', pasi: [] };
    this.#renuntaLaBucati();
    this.note = [];
    this.anunt = '';
    this.#cereDerulare();
    try {
      await api.trimite(c.id, t);
    } catch (e) {
      if (this.curenta?.id !== c.id) return;
      this.eroare = textEroare(e);
      this.ocupat = false;
    }
  }

  async opresteTura(): Promise<void> {
    const c = this.curenta;
    if (!c) return;
    try {
      await api.opreste(c.id);
    } catch (e) {
      if (this.curenta?.id === c.id) this.eroare = textEroare(e);
    }
  }

  async raspundeAprobarii(aprobat: boolean, folder: string): Promise<void> {
    const cerere = this.aprobare;
    if (!cerere || this.#raspunde) return;
    this.#raspunde = true;
    try {
      await api.raspundeAprobare(cerere.id, aprobat, folder);
    } catch {
      // The native side settles a request it no longer holds by itself; the prompt closes.
    } finally {
      this.#raspunde = false;
    }
    if (this.aprobare === cerere) this.aprobare = null;
  }

  laEveniment(id: string, payload: unknown): void {
    if (this.#distrus || this.curenta?.id !== id) return;
    const ev = obiect(payload);
    if (!ev) return;
    const tip = text(ev.tip);
    if (tip === 'coada') {
      this.loc = numar(ev.loc);
      return;
    }
    if (tip === 'inchis') {
      void this.#inchide(id);
      return;
    }
    const r = this.curent;
    if (!r) return;
    switch (tip) {
      case 'text':
        this.#textInAsteptare += text(ev.text);
        break;
      case 'gandire':
        this.#gandireInAsteptare += text(ev.text);
        break;
      case 'unealta':
        this.#aplicaBucati();
        r.pasi.push({ unealta: text(ev.unealta), stare: 'lucreaza' });
        break;
      case 'rezultat': {
        this.#aplicaBucati();
        const unealta = text(ev.unealta);
        for (let i = r.pasi.length - 1; i >= 0; i--) {
          const p = r.pasi[i];
          if (p.unealta === unealta && p.stare === 'lucreaza') {
            p.stare = 'gata';
            p.rezultat = text(ev.text);
            break;
          }
        }
        break;
      }
      case 'context':
      case 'brain':
        this.note.push(text(ev.text));
        break;
      case 'oprit':
        this.eroare = '';
        break;
      case 'eroare':
        this.eroare = text(ev.text);
        break;
      default:
        return;
    }
    this.#cereDerulare();
  }

  async #inchide(id: string): Promise<void> {
    this.#aplicaBucati();
    this.ocupat = false;
    this.loc = 0;
    let mesaje: unknown = null;
    try {
      mesaje = await api.mesaje(id);
    } catch {
      mesaje = null;
    }
    if (this.#distrus || this.curenta?.id !== id) return;
    if (mesaje !== null) this.mesaje = citesteMesaje(mesaje);
    this.curent = null;
    this.#renuntaLaBucati();
    this.anunt = anuntGata;
    let conversatii: unknown = null;
    try {
      conversatii = await api.conversatii(this.#agent);
    } catch {
      conversatii = null;
    }
    if (this.#distrus) return;
    if (conversatii !== null) this.lista = unice(lista(conversatii).map(citesteConversatie));
    if (this.curenta?.id === id) this.curenta = this.lista.find((x) => x.id === id) ?? this.curenta;
    this.#cereDerulare();
  }

  #aplicaBucati(): void {
    const r = this.curent;
    if (r && this.#textInAsteptare) {
      r.text += this.#textInAsteptare;
      this.#neafisat += this.#textInAsteptare;
    }
    if (r && this.#gandireInAsteptare) r.gandire += this.#gandireInAsteptare;
    this.#textInAsteptare = '';
    this.#gandireInAsteptare = '';
    if (!r || !this.#neafisat) return;
    // A burst of text reaches the view a few thousand characters per frame, so that no frame
    // renders a whole burst at once. The cut always falls in the tail, which the next frame
    // renders again whole.
    const bucata = this.#neafisat.slice(0, caracterePeCadru);
    this.#neafisat = this.#neafisat.slice(bucata.length);
    const parti = imparteInBlocuri(this.coadaViu + bucata);
    if (parti.length > 1) this.#adaugaBlocuri(parti.slice(0, -1));
    this.coadaViu = parti[parti.length - 1];
    if (this.#neafisat) this.#cereDerulare();
  }

  #adaugaBlocuri(noi: string[]): void {
    const grupe = this.grupeViu.slice();
    for (const b of noi) {
      const ultima = grupe[grupe.length - 1];
      if (!ultima || ultima.length >= blocuriPeGrupa) grupe.push([b]);
      else grupe[grupe.length - 1] = ultima.concat(b);
    }
    this.grupeViu = grupe;
  }

  #renuntaLaBucati(): void {
    this.grupeViu = [];
    this.coadaViu = '';
    this.#neafisat = '';
    this.#textInAsteptare = '';
    this.#gandireInAsteptare = '';
  }

  // Applies the pieces received since the last frame, then scrolls once the view shows them.
  #cereDerulare(): void {
    this.#derulareCeruta = true;
    if (this.#cadruProgramat) return;
    this.#cadruProgramat = true;
    let facut = false;
    const cadru = () => {
      if (facut) return;
      facut = true;
      this.#cadruProgramat = false;
      const derulare = this.#derulareCeruta;
      this.#derulareCeruta = false;
      this.#aplicaBucati();
      if (!derulare) return;
      void tick().then(() => {
        if (!this.#distrus) this.#derulare();
      });
    };
    requestAnimationFrame(cadru);
    // A hidden window gets no animation frames; the timer keeps the reply moving anyway.
    setTimeout(cadru, 100);
  }
}
