import { describe, it } from 'node:test';
import { apeluri, assert, asteaptaSa, deschide, emite, numar, seteaza, stareConectat } from './ajutor.mjs';

const faraCont = { Cont: { ok: '' } };

describe('sign-in overlay', () => {
  it('opens in sign-in mode with the new-account link when the service has accounts', async () => {
    const p = await deschide({ raspunsuri: faraCont });
    await p.getByText('Conectează-te la contul tău').waitFor();
    await p.getByRole('button', { name: 'Fă-mi un cont nou' }).waitFor();
    const intra = p.getByRole('button', { name: 'Intră' });
    assert.equal(await intra.isDisabled(), true);
    await p.getByLabel('Utilizator').fill('   ');
    await p.getByLabel('Parolă').fill('x');
    assert.equal(await intra.isDisabled(), true, 'a blank user name keeps the button off');
    await p.inchide();
  });

  it('opens in registration mode without "Am deja cont" when the service has no accounts', async () => {
    const p = await deschide({ raspunsuri: { ...faraCont, Poarta: { ok: { are_conturi: false } } } });
    await p.getByText('Hai să-ți facem un cont').waitFor();
    await p.getByText('1 · Cont').waitFor();
    assert.equal(await p.getByRole('button', { name: 'Am deja cont' }).count(), 0);
    await p.inchide();
  });

  it('probes the gate again after rejections, empty answers and records without the field', async () => {
    const p = await deschide({
      timpi: { pauzaPoarta: 20 },
      raspunsuri: {
        ...faraCont,
        Poarta: [{ err: 'poarta închisă' }, { ok: null }, { ok: { altceva: 1 } }, { ok: { are_conturi: 0 } }, { ok: { are_conturi: true } }],
      },
    });
    await p.getByText('Hai să-ți facem un cont').waitFor();
    await new Promise((g) => setTimeout(g, 150));
    assert.equal(await numar(p, 'Poarta'), 4, 'the probe stops at the first good answer');
    await p.inchide();
  });

  it('keeps a password typed while the gate was still being probed', async () => {
    const p = await deschide({
      timpi: { pauzaPoarta: 300 },
      raspunsuri: { ...faraCont, Poarta: [{ err: 'nu sunt conectat la server' }, { ok: { are_conturi: true } }] },
    });
    await p.getByLabel('Utilizator').fill('ion');
    await p.getByLabel('Parolă').fill('secret');
    await asteaptaSa(async () => (await numar(p, 'Poarta')) >= 2, 'a doua încercare');
    await p.getByRole('button', { name: 'Fă-mi un cont nou' }).waitFor();
    assert.equal(await p.getByLabel('Parolă').inputValue(), 'secret');
    assert.equal(await p.getByRole('button', { name: 'Intră' }).isDisabled(), false);
    await p.inchide();
  });

  it('gives up after 43 attempts and stays in sign-in mode', async () => {
    const p = await deschide({ timpi: { pauzaPoarta: 1 }, raspunsuri: { ...faraCont, Poarta: { err: '' } } });
    await asteaptaSa(async () => (await numar(p, 'Poarta')) >= 43, '43 de încercări');
    await new Promise((g) => setTimeout(g, 100));
    assert.equal(await numar(p, 'Poarta'), 43);
    await p.getByRole('button', { name: 'Fă-mi un cont nou' }).waitFor();
    await p.inchide();
  });

  it('signs in with Enter, shows the rejection unchanged, then refreshes on success', async () => {
    const p = await deschide({ raspunsuri: { ...faraCont, Autentifica: [{ err: '' }, { err: 'utilizator sau parolă greșită' }] } });
    await p.getByLabel('Utilizator').fill('  ion  ');
    await p.getByLabel('Parolă').fill('secret');
    await p.getByLabel('Parolă').press('Enter');
    await p.getByRole('alert').filter({ hasText: 'A apărut o eroare, fără niciun motiv dat.' }).waitFor();
    await p.getByLabel('Parolă').press('Enter');
    await p.getByRole('alert').filter({ hasText: 'utilizator sau parolă greșită' }).waitFor();
    assert.deepEqual(await apeluri(p, 'Autentifica'), [['ion', 'secret'], ['ion', 'secret']]);

    await seteaza(p, 'Autentifica', { ok: null });
    await seteaza(p, 'Cont', { ok: 'ion' });
    await p.getByRole('button', { name: 'Intră' }).click();
    await p.locator('[data-intrare]').waitFor({ state: 'detached' });
    await p.getByRole('button', { name: 'Ieși' }).waitFor();
    await p.inchide();
  });

  it('checks registration step 1 and sends all six texts', async () => {
    const p = await deschide({
      raspunsuri: { ...faraCont, Poarta: { ok: { are_conturi: false } }, Inregistreaza: { err: 'utilizatorul există deja' } },
    });
    const inainte = p.getByRole('button', { name: 'Mai departe' });
    await p.getByLabel('Cum te cheamă').fill(' Ion Popescu ');
    await p.getByLabel('Utilizator').fill(' ion ');
    await p.getByLabel('Parolă', { exact: true }).fill('abc');
    await p.getByText('Parola e prea scurtă.').waitFor();
    assert.equal(await inainte.isDisabled(), true);
    await p.getByLabel('Parola încă o dată').fill('abd');
    await p.getByText('Parolele nu sunt la fel.').waitFor();
    assert.equal(await p.getByText('Parola e prea scurtă.').count(), 0, 'the mismatch message wins');
    await p.getByLabel('Parolă', { exact: true }).fill('abcd');
    await p.getByLabel('Parola încă o dată').fill('abcd');
    assert.equal(await p.getByRole('alert').count(), 0);
    await inainte.click();
    await p.getByLabel('Cine ești').fill('admin');
    await p.getByLabel('Cu ce te ocupi').fill('rețele');
    await p.getByRole('button', { name: 'Mai departe' }).click();
    await p.getByLabel('Ce reguli să respecte, câte una pe rând').fill('scurt\nîn română');
    await p.getByRole('button', { name: 'Gata, intră' }).click();
    await p.getByText('utilizatorul există deja').waitFor();
    await p.getByLabel('Cum te cheamă').waitFor();
    assert.deepEqual(await apeluri(p, 'Inregistreaza'), [['Ion Popescu', 'ion', 'abcd', 'admin', 'rețele', 'scurt\nîn română']]);
    await p.inchide();
  });

  it('switching mode clears both passwords and the error but keeps the other fields', async () => {
    const p = await deschide({ raspunsuri: faraCont });
    await p.getByLabel('Utilizator').fill('ion');
    await p.getByLabel('Parolă').fill('secret');
    await p.getByRole('button', { name: 'Fă-mi un cont nou' }).click();
    assert.equal(await p.getByLabel('Utilizator').inputValue(), 'ion');
    assert.equal(await p.getByLabel('Parolă', { exact: true }).inputValue(), '');
    await p.getByRole('button', { name: 'Am deja cont' }).click();
    assert.equal(await p.getByLabel('Parolă').inputValue(), '');
    await p.inchide();
  });
});

describe('session and connection', () => {
  it('shows the expired-session message over the frame until a sign-in succeeds', async () => {
    const p = await deschide();
    await p.getByRole('button', { name: 'Ieși' }).waitFor();
    await seteaza(p, 'Cont', { ok: '' });
    await emite(p, 'velmora:sesiune', { vie: false });
    await p.getByText('Sesiunea a expirat. Conectează-te din nou.').waitFor();
    await seteaza(p, 'Cont', { ok: 'ion' });
    await p.getByLabel('Utilizator').fill('ion');
    await p.getByLabel('Parolă').fill('secret');
    await p.getByRole('button', { name: 'Intră' }).click();
    await p.locator('[data-intrare]').waitFor({ state: 'detached' });
    await emite(p, 'velmora:sesiune', { vie: false });
    await p.getByText('Sesiunea a expirat. Conectează-te din nou.').waitFor();
    await p.inchide();
  });

  it('shows the banner when the state call fails and retries from it', async () => {
    const p = await deschide({ raspunsuri: { StareaCurenta: { err: 'conexiune refuzată' } } });
    const banda = p.getByText('Nu ajung la serverul Velmora');
    await banda.waitFor();
    await seteaza(p, 'StareaCurenta', { ok: { ...stareConectat, stare: 'deconectat', server: 'ws://10.9.9.9:7788' } });
    await p.getByRole('button', { name: 'Încearcă din nou' }).click();
    await p.locator('.banda .mono', { hasText: 'ws://10.9.9.9:7788' }).waitFor();
    await seteaza(p, 'StareaCurenta', { ok: stareConectat });
    await emite(p, 'velmora:legatura', { conectat: true });
    await banda.waitFor({ state: 'detached' });
    await p.inchide();
  });

  it('refreshes on its timer', async () => {
    const p = await deschide({ timpi: { reimprospatare: 100 } });
    await asteaptaSa(async () => (await numar(p, 'Cont')) >= 4, 'reîmprospătări periodice');
    await p.inchide();
  });

  it('survives events with no payload or one that is not JSON', async () => {
    const p = await deschide();
    await p.getByRole('button', { name: 'Ieși' }).waitFor();
    await emite(p, 'velmora:legatura', null);
    await p.evaluate(() => window.__falsa.emiteBrut('velmora:sesiune', '{nu e json'));
    await p.getByText('Sesiunea a expirat. Conectează-te din nou.').waitFor();
    await p.inchide();
  });

  it('signs out with "Ieși"', async () => {
    const p = await deschide();
    await p.getByRole('button', { name: 'Ieși' }).click();
    await p.locator('[data-intrare]').waitFor();
    assert.equal(await numar(p, 'Deconecteaza'), 1);
    assert.equal(await p.getByText('Sesiunea a expirat').count(), 0);
    await p.inchide();
  });
});

describe('header', () => {
  it('shows the queue pill only from two waiting requests on', async () => {
    const p = await deschide({ raspunsuri: { StareaCurenta: { ok: { ...stareConectat, in_coada: 1 } } } });
    await p.getByRole('button', { name: 'Ieși' }).waitFor();
    assert.equal(await p.getByText('la rând', { exact: false }).count(), 0);
    await seteaza(p, 'StareaCurenta', { ok: { ...stareConectat, in_coada: 2 } });
    await emite(p, 'velmora:legatura', {});
    await p.getByTitle('cereri la rând pe model').filter({ hasText: '2 la rând' }).waitFor();
    await p.inchide();
  });

  it('shows the profile letter and name, and the tabs', async () => {
    const p = await deschide({ raspunsuri: { Profil: { ok: { gata: true, nume: '  ștefan  ' } } } });
    await p.locator('.antet .sigla', { hasText: 'Ș' }).waitFor();
    for (const t of ['Conversații', 'Knowledge base', 'Setări']) await p.getByRole('button', { name: t, exact: true }).waitFor();
    await p.inchide();
  });
});

describe('agent chooser', () => {
  it('starts with the stored agent and stores a new choice', async () => {
    const p = await deschide({ agent: 'cod' });
    const buton = p.getByTitle('Alege agentul');
    await buton.filter({ hasText: 'Programator' }).waitFor();
    await asteaptaSa(async () => (await apeluri(p, 'Conversatii')).some((a) => a[0] === 'cod'), 'lista agentului cod');
    await buton.click();
    const meniu = p.getByRole('menu');
    await meniu.waitFor();
    assert.equal(await meniu.getByTitle('modelul nu răspunde').count(), 1);
    assert.equal(await meniu.getByTitle('pornit').count(), 1);
    await meniu.getByRole('menuitem', { name: /Velmora/ }).click();
    await meniu.waitFor({ state: 'detached' });
    await buton.filter({ hasText: 'Velmora' }).waitFor();
    assert.equal(await p.evaluate(() => localStorage.getItem('agent')), 'velmora');
    await asteaptaSa(async () => (await apeluri(p, 'Conversatii')).some((a) => a[0] === 'velmora'), 'lista agentului velmora');
    await p.inchide();
  });

  it('opens on hover and closes when the pointer leaves', async () => {
    const p = await deschide();
    await p.getByTitle('Alege agentul').hover();
    await p.getByRole('menu').waitFor();
    await p.mouse.move(10, 400);
    await p.getByRole('menu').waitFor({ state: 'detached' });
    await p.inchide();
  });

  it('falls back to the first agent for a stored id no longer offered, and to one named agent for an empty list', async () => {
    const p = await deschide({ agent: 'disparut' });
    await p.getByTitle('Alege agentul').filter({ hasText: 'Velmora' }).waitFor();
    await p.inchide();
    const q = await deschide({ raspunsuri: { StareaCurenta: { ok: { ...stareConectat, agenti: [], nume_afisat: 'Asistentul' } } } });
    await q.getByTitle('Alege agentul').filter({ hasText: 'Asistentul' }).waitFor();
    await asteaptaSa(async () => (await apeluri(q, 'Conversatii')).some((a) => a[0] === 'velmora'), 'agentul velmora');
    await q.inchide();
  });
});

describe('accessibility', () => {
  it('gives every button of every screen an accessible name', async () => {
    const p = await deschide({
      raspunsuri: {
        Mesaje: { ok: [{ id: 'm1', rol: 'assistant', text: 'salut', unelte: [{ id: 't', function: { name: 'read_file', arguments: '{}' } }] }] },
        Surse: { ok: [{ id: 's1', nume: 'docs', cale: '/d', colectie: 'Cod', stare: 'indexat', activa: true }] },
      },
    });
    const faraNume = () =>
      p.locator('button').evaluateAll((b) =>
        b.filter((x) => !(x.getAttribute('aria-label') || x.textContent.trim() || x.title)).map((x) => x.outerHTML),
      );
    await p.getByText('salut').waitFor();
    await p.getByTitle('Alege agentul').click();
    assert.deepEqual(await faraNume(), []);
    await p.getByRole('button', { name: 'Knowledge base', exact: true }).click();
    await p.getByText('docs', { exact: true }).waitFor();
    assert.deepEqual(await faraNume(), []);
    await p.getByRole('button', { name: 'Setări', exact: true }).click();
    await p.getByRole('heading', { name: 'Setări' }).waitFor();
    assert.deepEqual(await faraNume(), []);
    await p.inchide();
  });
});
