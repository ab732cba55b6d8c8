// The settings screen's state: the AI server address, the profile texts and the password change.
import { api, textEroare } from './api';
import type { ProfilUtilizator } from './tipuri';
import { obiect, text } from './valori';

export const mesajSalvat = 'Salvat. Conexiunea cu serverul funcționează.';
export const prefixNuAjung = 'Salvat, dar nu ajung la server: ';

// The address as saved: no surrounding spaces, no trailing slashes.
export function adresaCurata(adresa: string): string {
  return adresa.trim().replace(/\/+$/, '');
}

// Profile fields may come spelt in several ways; keys are compared without case or underscores.
function campProfil(profil: Record<string, unknown> | null, nume: string): string {
  if (!profil) return '';
  for (const [k, v] of Object.entries(profil)) {
    if (k.replace(/_/g, '').toLowerCase() === nume) return text(v);
  }
  return '';
}

export class StareSetari {
  adresa = $state('');
  salvez = $state(false);
  succes = $state('');
  eroare = $state('');

  numeProfil = $state('');
  cineSunt = $state('');
  ceFac = $state('');
  reguli = $state('');
  salvezProfil = $state(false);
  succesProfil = $state('');
  eroareProfil = $state('');

  parolaVeche = $state('');
  parolaNoua = $state('');
  parolaNoua2 = $state('');
  schimbParola = $state(false);
  succesParola = $state('');
  eroareParola = $state('');

  problemaParola = $derived.by(() => {
    if (this.parolaNoua !== '' && this.parolaNoua2 !== '' && this.parolaNoua !== this.parolaNoua2) return 'Parolele nu sunt la fel.';
    if (this.parolaNoua !== '' && this.parolaNoua.length < 4) return 'Parola e prea scurtă.';
    return '';
  });
  poateSchimbaParola = $derived(
    !this.schimbParola && this.parolaVeche !== '' && this.parolaNoua.length >= 4 && this.parolaNoua === this.parolaNoua2,
  );
  poateSalvaProfil = $derived(!this.salvezProfil && this.numeProfil.trim() !== '');

  #salvat: () => void;

  constructor(salvat: () => void, profil: ProfilUtilizator | null) {
    this.#salvat = salvat;
    const p = obiect(profil);
    this.numeProfil = campProfil(p, 'nume');
    this.cineSunt = campProfil(p, 'cinesunt');
    this.ceFac = campProfil(p, 'cefac');
    this.reguli = campProfil(p, 'reguli');
  }

  async incarca(): Promise<void> {
    try {
      this.adresa = text(obiect(await api.setari())?.server);
    } catch {
      this.adresa = '';
    }
  }

  async salveaza(): Promise<void> {
    if (this.salvez) return;
    this.salvez = true;
    this.succes = '';
    this.eroare = '';
    try {
      await api.salveazaSetari({ server: adresaCurata(this.adresa) });
      const stare = obiect(await api.stare());
      if (text(stare?.stare) === 'conectat') this.succes = mesajSalvat;
      else this.eroare = prefixNuAjung + text(stare?.mesaj);
      this.#salvat();
    } catch (e) {
      this.eroare = textEroare(e);
    } finally {
      this.salvez = false;
    }
  }

  async salveazaProfilul(): Promise<void> {
    if (!this.poateSalvaProfil) return;
    this.salvezProfil = true;
    this.succesProfil = '';
    this.eroareProfil = '';
    try {
      await api.salveazaProfil(this.numeProfil.trim(), this.cineSunt, this.ceFac, this.reguli);
      this.succesProfil = 'Profilul e salvat. Agentul îl folosește de la următoarea conversație.';
      this.#salvat();
    } catch (e) {
      this.eroareProfil = textEroare(e);
    } finally {
      this.salvezProfil = false;
    }
  }

  async schimbaParola(): Promise<void> {
    if (!this.poateSchimbaParola) return;
    this.schimbParola = true;
    this.succesParola = '';
    this.eroareParola = '';
    try {
      await api.schimbaParola(this.parolaVeche, this.parolaNoua);
      this.parolaVeche = '';
      this.parolaNoua = '';
      this.parolaNoua2 = '';
      this.succesParola = 'Parola e schimbată. Data viitoare intri cu cea nouă.';
    } catch (e) {
      this.eroareParola = textEroare(e);
    } finally {
      this.schimbParola = false;
    }
  }
}
