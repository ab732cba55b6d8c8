import { describe, expect, it } from 'vitest';
import { eroareFaraText, textEroare } from './api';

describe('textEroare', () => {
  it.each([
    ['an Error keeps its message unchanged', new Error('  parolă greșită '), '  parolă greșită '],
    ['a plain text', 'refuzat', 'refuzat'],
    ['an object with a message', { message: 'din obiect' }, 'din obiect'],
    ['an Error without a message', new Error(''), eroareFaraText],
    ['nothing at all', undefined, eroareFaraText],
    ['an object without a message', { cod: 3 }, eroareFaraText],
  ])('%s', (_, e, asteptat) => {
    expect(textEroare(e)).toBe(asteptat);
  });
});
