// The account in the real window: registering, signing out and in (a wrong password first),
// saving the settings and the profile, and finding them, still signed in, after the program
// is restarted.
import assert from 'node:assert/strict';
import { asteapta, ruleaza } from './scena.mjs';

const campul = (r, eticheta) =>
  r.eval(`[...document.querySelectorAll('label')].find((l) => l.querySelector('span')?.textContent.trim() === ${JSON.stringify(eticheta)})?.querySelector('input, textarea')?.value`);

await ruleaza('e2e_cont', async (r) => {
  await r.pornesteClientul();

  // A service without accounts opens the overlay in registration mode, without "Am deja cont".
  await r.asteaptaText('Hai să-ți facem un cont');
  assert.ok(!(await r.textPagina()).includes('Am deja cont'));
  await r.captura('inregistrare');
  // Step 1 stays closed until the passwords agree.
  await r.completeaza('Cum te cheamă', 'Ana Pop');
  await r.completeaza('Utilizator', 'ana');
  await r.completeaza('Parolă', 'parola-buna');
  await r.completeaza('Parola încă o dată', 'parola-alta');
  await r.asteaptaText('Parolele nu sunt la fel.');
  assert.equal((await r.centru('button', 'Mai departe')).dezactivat, true);
  await r.completeaza('Parola încă o dată', 'parola-buna');
  await r.asteaptaFaraText('Parolele nu sunt la fel.');
  await r.apasa('Mai departe');
  await r.completeaza('Cine ești', 'contabilă la o firmă mică');
  await r.apasa('Mai departe');
  await r.apasa('Gata, intră');
  await r.asteaptaIntrat('Ana Pop');
  assert.equal(await r.eval("document.querySelector('.antet .sigla').textContent"), 'A');
  r.pas('înregistrat');

  // --- signing out brings the sign-in overlay; a wrong password is told, the right one works ---
  await r.apasa('Ieși');
  await r.asteaptaText('Conectează-te la contul tău');
  assert.ok((await r.textPagina()).includes('Fă-mi un cont nou'));
  await r.conecteaza('ana', 'greșită');
  await r.asteaptaText('utilizator sau parolă greșită');
  await r.captura('conectare');
  await r.completeaza('Parolă', 'parola-buna');
  await r.tasta('Enter');
  await r.asteaptaIntrat('Ana Pop');
  r.pas('ieșit și intrat');

  // --- settings: the address is saved trimmed and tested; the profile is saved ---
  await r.apasa('Setări');
  await asteapta('adresa serverului', async () => (await campul(r, 'Adresa serverului')) === r.server.adresa, 15000);
  await r.completeaza('Adresa serverului', '  http://10.20.30.40:8099//  ');
  await r.apasa('Salvează și testează');
  await r.asteaptaText('Salvat. Conexiunea cu serverul funcționează.');
  await r.captura('setari');
  await r.completeaza('Cum te cheamă', 'Ana Popescu');
  await r.completeaza('Ce reguli să respecte, câte una pe rând', 'răspunde scurt\nfără asteriscuri');
  await r.apasa('Salvează profilul');
  await r.asteaptaText('Profilul e salvat.');
  await r.asteaptaIntrat('Ana Popescu');
  await r.captura('setari-profil');
  r.pas('setări salvate');

  // --- a restart of the program: the saved session is re-attached and the settings are there ---
  await r.inchide();
  await r.pornesteClientul();
  await r.asteaptaIntrat('Ana Popescu');
  await r.apasa('Setări');
  await asteapta('adresa salvată', async () => (await campul(r, 'Adresa serverului')) === 'http://10.20.30.40:8099', 15000);
  assert.equal(await campul(r, 'Ce reguli să respecte, câte una pe rând'), 'răspunde scurt\nfără asteriscuri');
  r.pas('după repornire');
});
