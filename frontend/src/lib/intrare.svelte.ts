// The sign-in and registration overlay's state: the gate probe, the forms and their checks.
import { api, textEroare } from './api';
import { incercariPoarta, timpi } from './timpi';
import { obiect } from './valori';

export type Mod = 'conectare' | 'cont-nou';

export class StareIntrare {
  mod = $state<Mod>('conectare');
  pas = $state(1);
  areConturi = $state(true);
  ocupat = $state(false);
  eroare = $state('');

  utilizator = $state('');
  parola = $state('');
  nume = $state('');
  parola2 = $state('');
  cineSunt = $state('');
  ceFac = $state('');
  reguli = $state('');

  poateIntra = $derived(!this.ocupat && this.utilizator.trim() !== '' && this.parola !== '');
  eroarePas1 = $derived.by(() => {
    if (this.parola !== '' && this.parola2 !== '' && this.parola !== this.parola2) return 'Parolele nu sunt la fel.';
    if (this.parola !== '' && this.parola.length < 4) return 'Parola e prea scurtă.';
    return '';
  });
  pas1Complet = $derived(
    this.nume.trim() !== '' &&
      this.utilizator.trim() !== '' &&
      this.parola.length >= 4 &&
      this.parola === this.parola2,
  );

  #intrat: () => void;
  #oprit = false;

  constructor(intrat: () => void) {
    this.#intrat = intrat;
  }

  // Asks the gate whether the service has accounts, patiently: the link may still be connecting.
  async sondeaza(): Promise<void> {
    for (let i = 0; i < incercariPoarta && !this.#oprit; i++) {
      let r: Record<string, unknown> | null = null;
      try {
        r = obiect(await api.poarta());
      } catch {
        r = null;
      }
      if (this.#oprit) return;
      if (r && 'are_conturi' in r) {
        this.areConturi = Boolean(r.are_conturi);
        // A late answer that confirms the form on show keeps what the user typed meanwhile.
        const mod: Mod = this.areConturi ? 'conectare' : 'cont-nou';
        if (mod !== this.mod) this.#schimbaMod(mod);
        return;
      }
      await new Promise((gata) => setTimeout(gata, timpi().pauzaPoarta));
    }
  }

  opreste(): void {
    this.#oprit = true;
  }

  #schimbaMod(mod: Mod): void {
    this.mod = mod;
    this.pas = 1;
    this.eroare = '';
    this.parola = '';
    this.parola2 = '';
  }

  laConectare = () => this.#schimbaMod('conectare');
  laContNou = () => this.#schimbaMod('cont-nou');

  async intra(): Promise<void> {
    if (!this.poateIntra) return;
    this.ocupat = true;
    this.eroare = '';
    try {
      await api.autentifica(this.utilizator.trim(), this.parola);
      this.#intrat();
    } catch (e) {
      this.eroare = textEroare(e);
    } finally {
      this.ocupat = false;
    }
  }

  inainte(): void {
    if (this.pas === 1 && !this.pas1Complet) return;
    if (this.pas < 3) this.pas++;
  }

  inapoi(): void {
    if (this.pas > 1) this.pas--;
  }

  async inregistreaza(): Promise<void> {
    if (this.ocupat) return;
    this.ocupat = true;
    this.eroare = '';
    try {
      await api.inregistreaza(this.nume.trim(), this.utilizator.trim(), this.parola, this.cineSunt, this.ceFac, this.reguli);
      this.#intrat();
    } catch (e) {
      this.eroare = textEroare(e);
      this.pas = 1;
    } finally {
      this.ocupat = false;
    }
  }
}
