// Records passed through from the service; the page reads only the fields named here and
// tolerates any of them missing.

export interface Agent {
  id: string;
  nume: string;
  descriere: string;
  disponibil: boolean;
}

export interface StareServer {
  stare: string;
  server: string;
  mesaj?: string;
  fragmente: number;
  nume_afisat?: string;
  agenti?: Agent[];
  in_coada?: number;
}

export interface ProfilUtilizator {
  gata: boolean;
  nume?: string;
  [camp: string]: unknown;
}

export interface Conversatie {
  id: string;
  titlu: string;
  agent?: string;
  mod?: string;
  acces?: string;
  gandire?: boolean;
  atinsa?: string;
}

export interface Mesaj {
  id: string;
  rol: string;
  text: string;
  creat?: string;
  unelte?: unknown;
}

export interface Pas {
  unealta: string;
  stare: 'lucreaza' | 'gata';
  rezultat?: string;
}

export interface RaspunsViu {
  rol: 'assistant';
  text: string;
  gandire: string;
  pasi: Pas[];
}

export interface CerereAprobare {
  id: string;
  unealta?: string;
  titlu?: string;
  tinta?: string;
  diff?: string;
  adaugate?: number;
  sterse?: number;
}

export interface Sursa {
  id: string;
  nume: string;
  cale: string;
  colectie: string;
  descriere: string;
  detalii: string;
  fragmente: number;
  indexata?: string;
  stare: string;
  activa: boolean;
}

export interface ModificariConversatie {
  titlu?: string;
  model?: string;
  mod?: string;
  acces?: string;
}
