import { describe, it } from 'node:test';
import { apeluri, assert, asteaptaSa, deschide, emite, numar, seteaza, stareConectat } from './ajutor.mjs';

const sursa = (id, nume, extra = {}) => ({
  id,
  nume,
  cale: '/home/ion/' + nume,
  colectie: 'Toate sursele',
  descriere: '',
  detalii: '',
  fragmente: 0,
  stare: 'indexat',
  activa: true,
  ...extra,
});

const surse = [
  sursa('s1', 'docs', { descriere: 'documentația internă', detalii: '42 fișiere', fragmente: 1234567, indexata: new Date().toISOString() }),
  sursa('s2', 'api', { colectie: 'Cod', stare: 'indexare' }),
  sursa('s3', 'web', { colectie: 'Cod', stare: 'esuat', activa: false }),
  sursa('s4', 'nou', { stare: 'nou' }),
  sursa('s5', 'ciudat', { stare: 'altceva' }),
];

async function ecranSurse(raspunsuri) {
  const p = await deschide({ raspunsuri: { Surse: { ok: surse }, ...raspunsuri } });
  await p.getByRole('button', { name: 'Knowledge base', exact: true }).click();
  await p.getByRole('heading', { name: 'Knowledge base' }).waitFor();
  return p;
}

describe('sources screen', () => {
  it('lists collections with counts, totals, states and filters', async () => {
    const p = await ecranSurse();
    await p.getByText('docs', { exact: true }).waitFor();
    assert.deepEqual(await p.locator('.colectie').allInnerTexts(), ['Toate sursele\n5', 'Cod\n2']);
    await p.getByText('1.234.567 fragmente').first().waitFor();
    await p.getByText('din 5 surse').waitFor();
    assert.deepEqual(await p.locator('.rand-tabel .eticheta').allTextContents(), ['Indexat', 'Se indexează…', 'Eșuat', 'În așteptare', 'altceva']);
    assert.equal(await p.locator('.rand-tabel.inactiva').count(), 1);
    await p.getByText('+ adaugă o descriere').first().waitFor();
    await p.locator('.colectie', { hasText: 'Cod' }).click();
    assert.equal(await p.locator('.rand-tabel:not(.antet-tabel)').count(), 2);
    await p.getByPlaceholder('Caută în surse').fill('webx');
    assert.equal(await p.locator('.rand-tabel:not(.antet-tabel)').count(), 0, 'name and path are searched as one text');
    await p.getByPlaceholder('Caută în surse').fill('apI/HOME');
    assert.equal(await p.locator('.rand-tabel:not(.antet-tabel)').count(), 1);
    await p.getByPlaceholder('Caută în surse').fill('nimic');
    await p.getByText('Nicio sursă încă. Adaugă un folder cu documentație sau cod, iar agentul va putea căuta în el.').waitFor();
    await p.inchide();
  });

  it('adds a typed path, shows a rejection and keeps the form open', async () => {
    const p = await ecranSurse({ AdaugaSursa: [{ err: 'calea nu există' }, { ok: null }] });
    await p.getByRole('button', { name: 'Adaugă sursă' }).click();
    const indexeaza = p.getByRole('button', { name: 'Indexează', exact: true });
    assert.equal(await indexeaza.isDisabled(), true);
    await p.getByPlaceholder('alege un folder sau scrie calea').fill('C:\\proiecte\\api\\');
    await p.getByPlaceholder('ex: în acest folder sunt fișierele proiectului Y').fill('  codul API  ');
    await indexeaza.click();
    await p.getByText('calea nu există').waitFor();
    const inainte = await numar(p, 'Surse');
    await indexeaza.click();
    await p.getByPlaceholder('alege un folder sau scrie calea').waitFor({ state: 'detached' });
    await asteaptaSa(async () => (await numar(p, 'Surse')) > inainte, 'lista reîncărcată');
    assert.deepEqual(await apeluri(p, 'AdaugaSursa'), [
      ['api', 'folder', 'C:\\proiecte\\api\\', 'Toate sursele', 'codul API'],
      ['api', 'folder', 'C:\\proiecte\\api\\', 'Toate sursele', 'codul API'],
    ]);
    await p.inchide();
  });

  it('picks a file or a folder, ignores a cancelled picker and shows a picker failure', async () => {
    const p = await ecranSurse({ AlegeFisier: { ok: '/home/ion/raport.pdf' }, AlegeFolder: [{ ok: '' }, { err: 'dialogul nu se poate deschide' }] });
    await p.getByRole('button', { name: 'Răsfoiește folder…' }).click();
    await asteaptaSa(async () => (await numar(p, 'AlegeFolder')) === 1, 'AlegeFolder');
    assert.equal(await p.getByPlaceholder('alege un folder sau scrie calea').count(), 0, 'a cancelled picker changes nothing');
    await p.getByRole('button', { name: 'Răsfoiește folder…' }).click();
    await p.getByText('dialogul nu se poate deschide').waitFor();
    await p.getByRole('button', { name: 'Adaugă sursă' }).click();
    await p.getByRole('button', { name: 'Fișier…' }).click();
    await asteaptaSa(async () => (await p.getByPlaceholder('alege un folder sau scrie calea').inputValue()) === '/home/ion/raport.pdf', 'calea aleasă');
    await p.getByRole('button', { name: 'Indexează', exact: true }).click();
    await asteaptaSa(async () => (await apeluri(p, 'AdaugaSursa')).length === 1, 'AdaugaSursa');
    assert.deepEqual((await apeluri(p, 'AdaugaSursa'))[0], ['raport.pdf', 'fisier', '/home/ion/raport.pdf', 'Toate sursele', '']);
    await p.inchide();
  });

  it('edits a description and runs the row buttons, reloading after each', async () => {
    const p = await ecranSurse({ SchimbaSursa: [{ err: 'nu' }, { ok: null }] });
    await p.getByRole('button', { name: 'documentația internă' }).click();
    const camp = p.getByPlaceholder('ce găsește agentul aici');
    assert.equal(await camp.inputValue(), 'documentația internă');
    await camp.fill('  manualul  ');
    await camp.press('Enter');
    await asteaptaSa(async () => (await apeluri(p, 'SchimbaSursa')).length === 1, 'prima salvare');
    assert.equal(await camp.count(), 1, 'a failed save keeps the editor open');
    await p.getByRole('button', { name: 'salvează' }).click();
    await camp.waitFor({ state: 'detached' });
    assert.deepEqual(await apeluri(p, 'SchimbaSursa'), [['s1', '', 'manualul'], ['s1', '', 'manualul']]);
    await p.locator('.descriere').nth(1).click();
    await p.getByRole('button', { name: 'renunță' }).click();
    await camp.waitFor({ state: 'detached' });

    await p.getByTitle('Dezactivează', { exact: true }).first().click();
    await p.getByTitle('Activează', { exact: true }).click();
    await p.getByRole('button', { name: 'Reindexează api' }).click();
    await p.getByRole('button', { name: 'Șterge web' }).click();
    await asteaptaSa(async () => (await apeluri(p, 'StergeSursa')).length === 1, 'ștergere');
    assert.deepEqual(await apeluri(p, 'ComutaSursa'), [['s1', false], ['s3', true]]);
    assert.deepEqual(await apeluri(p, 'ReindexeazaSursa'), [['s2']]);
    assert.deepEqual(await apeluri(p, 'StergeSursa'), [['s3']]);
    await p.inchide();
  });

  it('reloads on "velmora:surse" while shown, and counts one source as "sursă"', async () => {
    const p = await ecranSurse({ Surse: { ok: [sursa('s1', 'unic')] } });
    await p.getByText('din 1 sursă').waitFor();
    const inainte = await numar(p, 'Surse');
    await emite(p, 'velmora:surse', {});
    await asteaptaSa(async () => (await numar(p, 'Surse')) === inainte + 1, 'reîncărcare la eveniment');
    await seteaza(p, 'Surse', { ok: [{ nume: 'fără id' }, sursa('s1', 'unic'), sursa('s1', 'dublură'), 7] });
    await emite(p, 'velmora:surse', null);
    await asteaptaSa(async () => (await numar(p, 'Surse')) === inainte + 2, 'a doua reîncărcare');
    await p.getByText('din 1 sursă').waitFor();
    await p.getByRole('button', { name: 'Setări', exact: true }).click();
    const dupa = await numar(p, 'Surse');
    await emite(p, 'velmora:surse', {});
    await new Promise((g) => setTimeout(g, 100));
    assert.equal(await numar(p, 'Surse'), dupa, 'no listener once the screen is gone');
    await p.inchide();
  });
});

async function ecranSetari(raspunsuri) {
  const p = await deschide({ raspunsuri });
  await p.getByRole('button', { name: 'Setări', exact: true }).click();
  await p.getByRole('heading', { name: 'Setări' }).waitFor();
  return p;
}

describe('settings screen', () => {
  it('loads the address, saves it trimmed and reports the outcome', async () => {
    const p = await ecranSetari({ SalveazaSetari: [{ ok: null }, { ok: null }, { err: 'nu pot scrie setările' }] });
    const adresa = p.getByPlaceholder('http://192.168.1.20:8099');
    await asteaptaSa(async () => (await adresa.inputValue()) === 'http://10.0.0.7:8099', 'adresa încărcată');
    assert.equal(await p.locator('input[readonly]').inputValue(), 'Velmora');
    await p.locator('.eticheta.ok', { hasText: 'conectat' }).waitFor();
    await p.getByText('1.234').last().waitFor();
    await adresa.fill('  http://10.0.0.8:8099///  ');
    const salveaza = p.getByRole('button', { name: 'Salvează și testează' });
    await salveaza.click();
    await p.getByText('Salvat. Conexiunea cu serverul funcționează.').waitFor();
    assert.deepEqual(await apeluri(p, 'SalveazaSetari'), [[{ server: 'http://10.0.0.8:8099' }]]);

    await seteaza(p, 'StareaCurenta', { ok: { ...stareConectat, stare: 'deconectat', mesaj: 'timp expirat' } });
    await salveaza.click();
    await p.getByText('Salvat, dar nu ajung la server: timp expirat').waitFor();
    assert.equal(await p.getByText('Salvat. Conexiunea').count(), 0);
    await p.locator('.eticheta.rau', { hasText: 'deconectat' }).waitFor();
    await salveaza.click();
    await p.getByText('nu pot scrie setările').waitFor();
    assert.equal(await p.getByText('Salvat, dar').count(), 0);
    await p.inchide();
  });

  it('saves the profile and changes the password with their checks', async () => {
    const p = await ecranSetari({
      Profil: { ok: { gata: true, nume: 'Ion Popescu', cine_sunt: 'admin', CeFac: 'rețele', reguli: 'scurt' } },
      SchimbaParola: [{ err: 'parola veche nu se potrivește' }, { ok: null }],
    });
    assert.equal(await p.getByLabel('Cine ești').inputValue(), 'admin');
    assert.equal(await p.getByLabel('Cu ce te ocupi').inputValue(), 'rețele');
    await p.getByLabel('Cum te cheamă').fill(' Ion P. ');
    await p.getByRole('button', { name: 'Salvează profilul' }).click();
    await p.getByText('Profilul e salvat. Agentul îl folosește de la următoarea conversație.').waitFor();
    assert.deepEqual(await apeluri(p, 'SalveazaProfil'), [['Ion P.', 'admin', 'rețele', 'scurt']]);

    const schimba = p.getByRole('button', { name: 'Schimbă parola' });
    await p.getByLabel('Parola de acum').fill('veche');
    await p.getByLabel('Parola nouă', { exact: true }).fill('abc');
    await p.getByText('Parola e prea scurtă.').waitFor();
    await p.getByLabel('Parola nouă încă o dată').fill('abcd');
    await p.getByText('Parolele nu sunt la fel.').waitFor();
    assert.equal(await schimba.isDisabled(), true);
    await p.getByLabel('Parola nouă', { exact: true }).fill('abcd');
    await schimba.click();
    await p.getByText('parola veche nu se potrivește').waitFor();
    await schimba.click();
    await p.getByText('Parola e schimbată. Data viitoare intri cu cea nouă.').waitFor();
    assert.deepEqual(await apeluri(p, 'SchimbaParola'), [['veche', 'abcd'], ['veche', 'abcd']]);
    assert.equal(await p.getByLabel('Parola de acum').inputValue(), '');
    await p.inchide();
  });
});
