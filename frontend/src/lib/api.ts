// One method per native operation; every call settles with the operation's result or rejects
// with its error text.
import { cheama } from './punte';
import type { ModificariConversatie } from './tipuri';

export const api = {
  stare: () => cheama('StareaCurenta'),
  poarta: () => cheama('Poarta'),
  autentifica: (utilizator: string, parola: string) => cheama('Autentifica', utilizator, parola),
  inregistreaza: (nume: string, utilizator: string, parola: string, cineSunt: string, ceFac: string, reguli: string) =>
    cheama('Inregistreaza', nume, utilizator, parola, cineSunt, ceFac, reguli),
  deconecteaza: () => cheama('Deconecteaza'),
  cont: () => cheama('Cont'),
  profil: () => cheama('Profil'),
  setari: () => cheama('Setari'),
  salveazaSetari: (setari: { server: string }) => cheama('SalveazaSetari', setari),
  conversatii: (agent = '') => cheama('Conversatii', agent),
  convNoua: (agent = '') => cheama('ConversatieNoua', agent),
  convSchimba: (id: string, m: ModificariConversatie = {}) =>
    cheama('SchimbaConversatie', id, m.titlu ?? '', m.model ?? '', m.mod ?? '', m.acces ?? ''),
  convSterge: (id: string) => cheama('StergeConversatie', id),
  comutaGandirea: (id: string, pornita: boolean) => cheama('ComutaGandirea', id, pornita),
  mesaje: (id: string) => cheama('Mesaje', id),
  trimite: (id: string, text: string) => cheama('Trimite', id, text),
  opreste: (id: string) => cheama('Opreste', id),
  deschideLink: (adresa: string) => cheama('DeschideLink', adresa),
  imagineServer: (adresa: string) => cheama('ImagineServer', adresa),
  raspundeAprobare: (id: string, aprobat: boolean, folder = '') => cheama('RaspundeAprobare', id, aprobat, folder),
  surse: () => cheama('Surse'),
  adaugaSursa: (nume: string, tip: string, cale: string, colectie: string, descriere: string) =>
    cheama('AdaugaSursa', nume, tip, cale, colectie, descriere),
  schimbaSursa: (id: string, nume: string, descriere: string) => cheama('SchimbaSursa', id, nume, descriere),
  reindexeaza: (id: string) => cheama('ReindexeazaSursa', id),
  comutaSursa: (id: string, activa: boolean) => cheama('ComutaSursa', id, activa),
  stergeSursa: (id: string) => cheama('StergeSursa', id),
  alegeFisier: () => cheama('AlegeFisier'),
  alegeFolder: () => cheama('AlegeFolder'),
  schimbaParola: (veche: string, noua: string) => cheama('SchimbaParola', veche, noua),
  salveazaProfil: (nume: string, cineSunt: string, ceFac: string, reguli: string) =>
    cheama('SalveazaProfil', nume, cineSunt, ceFac, reguli),
  deschideInEditor: (cale: string) => cheama('DeschideInEditor', cale),
};

export type Api = typeof api;

export const eroareFaraText = 'A apărut o eroare, fără niciun motiv dat.';

function mesaj(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (typeof e === 'string') return e;
  if (e && typeof e === 'object' && 'message' in e) return String((e as { message: unknown }).message ?? '');
  return '';
}

// The text of a rejection, as the page shows it: the error's message unchanged; a rejection
// without one still says that something failed, rather than leaving an empty error box.
export function textEroare(e: unknown): string {
  return mesaj(e) || eroareFaraText;
}
