// The frame's state: who is signed in, the service's state record, the chosen agent and tab.
import { api, textEroare } from './api';
import { asculta } from './punte';
import { timpi } from './timpi';
import type { Agent, ProfilUtilizator, StareServer } from './tipuri';
import { lista, numar, obiect, text } from './valori';

export type Tab = 'conversatii' | 'cunostinte' | 'setari';

export const taburi: { id: Tab; nume: string }[] = [
  { id: 'conversatii', nume: 'Conversații' },
  { id: 'cunostinte', nume: 'Knowledge base' },
  { id: 'setari', nume: 'Setări' },
];

export const mesajSesiuneExpirata = 'Sesiunea a expirat. Conectează-te din nou.';

const cheieAgent = 'agent';

function agentSalvat(): string {
  try {
    return localStorage.getItem(cheieAgent) || 'velmora';
  } catch {
    return 'velmora';
  }
}

function citesteAgent(v: unknown): Agent | null {
  const o = obiect(v);
  if (!o) return null;
  return { id: text(o.id), nume: text(o.nume), descriere: text(o.descriere), disponibil: o.disponibil === true };
}

function citesteStare(v: unknown): StareServer | null {
  const o = obiect(v);
  if (!o) return null;
  return {
    stare: text(o.stare),
    server: text(o.server),
    mesaj: text(o.mesaj),
    fragmente: numar(o.fragmente),
    nume_afisat: text(o.nume_afisat),
    agenti: lista(o.agenti)
      .map(citesteAgent)
      .filter((a): a is Agent => a !== null)
      .filter((a, i, toti) => toti.findIndex((b) => b.id === a.id) === i),
    in_coada: numar(o.in_coada),
  };
}

function citesteProfil(v: unknown): ProfilUtilizator {
  const o = obiect(v);
  if (!o) return { gata: false };
  // The settings screen reads the profile texts under whatever spelling the service uses.
  return { ...o, gata: o.gata === true, nume: text(o.nume) };
}

export class Cadru {
  tab = $state<Tab>('conversatii');
  stare = $state<StareServer>({ stare: 'verific', server: '', fragmente: 0 });
  profil = $state<ProfilUtilizator | null>(null);
  cont = $state('');
  mesajSesiune = $state('');
  agentAles = $state(agentSalvat());
  meniuAgent = $state(false);

  agenti = $derived.by<Agent[]>(() => {
    const a = this.stare.agenti ?? [];
    if (a.length > 0) return a;
    return [{ id: 'velmora', nume: this.stare.nume_afisat || 'Velmora', descriere: '', disponibil: true }];
  });
  agentCurent = $derived<Agent>(this.agenti.find((a) => a.id === this.agentAles) ?? this.agenti[0]);
  arataIntrare = $derived(this.profil !== null && this.profil.gata !== true);

  #ceas: ReturnType<typeof setInterval> | undefined;
  #abonamente: (() => void)[] = [];

  // Runs the first refresh, the periodic one and the event listeners; the returned function
  // stops them all.
  porneste(): () => void {
    void this.reimprospateaza();
    this.#ceas = setInterval(() => void this.reimprospateaza(), timpi().reimprospatare);
    this.#abonamente = [
      asculta('velmora:legatura', () => void this.reimprospateaza()),
      asculta('velmora:sesiune', (p) => this.#laSesiune(p)),
    ];
    return () => {
      clearInterval(this.#ceas);
      for (const opreste of this.#abonamente) opreste();
      this.#abonamente = [];
    };
  }

  reimprospateaza = async (): Promise<void> => {
    let cont = '';
    try {
      cont = text(await api.cont());
    } catch {
      cont = '';
    }
    this.cont = cont;
    if (!cont) {
      this.profil = { gata: false };
      this.stare = { ...this.stare, stare: 'neconectat' };
      return;
    }
    let profil: ProfilUtilizator;
    try {
      profil = citesteProfil(await api.profil());
    } catch {
      profil = { gata: false };
    }
    this.profil = profil;
    if (profil.gata !== true) {
      this.stare = { ...this.stare, stare: 'neconectat' };
      return;
    }
    this.mesajSesiune = '';
    try {
      const s = citesteStare(await api.stare());
      if (s) this.stare = s;
      else this.stare = { ...this.stare, stare: 'deconectat', mesaj: '' };
    } catch (e) {
      this.stare = { ...this.stare, stare: 'deconectat', mesaj: textEroare(e) };
    }
  };

  #laSesiune(payload: unknown): void {
    if (obiect(payload)?.vie === true) {
      void this.reimprospateaza();
      return;
    }
    this.cont = '';
    this.profil = { gata: false };
    this.mesajSesiune = mesajSesiuneExpirata;
  }

  alegeAgent(id: string): void {
    this.agentAles = id;
    this.meniuAgent = false;
    try {
      localStorage.setItem(cheieAgent, id);
    } catch {
      // The choice still holds for this run.
    }
  }

  async iesi(): Promise<void> {
    try {
      await api.deconecteaza();
    } catch {
      // Signing out locally still hides the user's data.
    }
    this.cont = '';
    this.profil = { gata: false };
    this.mesajSesiune = '';
  }
}
