import {
  AwaitedAnswer,
  awaitedAnswerText,
  isAwaitedSignOutAnswer,
  judgeSignInAnswer,
  oneTimeValue,
  readAwaitedAnswer,
} from './identity-provider-answer';

const issuer = 'https://sso.tarnwell.de';
const waiting: AwaitedAnswer = { state: 'n-1', expiresAt: 2_000 };

describe('judgeSignInAnswer', () => {
  it.each<[string, string, string, AwaitedAnswer | null, boolean, string]>([
    // [case, path, query, the sign-in waiting, the issuer promised in every answer, verdict]
    ['an ordinary start', '/12/alarm', '', waiting, true, 'none'],
    ['a query without an answer', '/login', 'tab=2', waiting, true, 'none'],
    ['its own answer', '/callback', `code=c&state=n-1&iss=${issuer}`, waiting, true, 'accepted'],
    ["its own answer with the caller's state after the nonce", '/callback', `code=c&state=n-1;back&iss=${issuer}`, waiting, true, 'accepted'],
    ['its own answer without iss from a provider that never names itself', '/callback', 'code=c&state=n-1', waiting, false, 'accepted'],
    ['its own error answer', '/callback', `error=access_denied&state=n-1&iss=${issuer}`, waiting, true, 'accepted'],
    ['an answer at another path', '/12/alarm', `code=c&state=n-1&iss=${issuer}`, waiting, true, 'ignored'],
    ['an answer at a path beneath the callback', '/callback/x', `code=c&state=n-1&iss=${issuer}`, waiting, true, 'ignored'],
    ['an answer when no sign-in waits', '/callback', `code=c&state=n-1&iss=${issuer}`, null, true, 'ignored'],
    ['the answer to another sign-in', '/callback', `code=c&state=n-2&iss=${issuer}`, waiting, true, 'ignored'],
    ['an answer without state', '/callback', `code=c&iss=${issuer}`, waiting, true, 'ignored'],
    ['an error answer without state', '/callback', 'error=access_denied', waiting, true, 'ignored'],
    ['an answer of another identity provider', '/callback', 'code=c&state=n-1&iss=https://sso.attacker.example', waiting, true, 'refused'],
    ['an answer naming another provider where none is promised', '/callback', 'code=c&state=n-1&iss=https://x.example', waiting, false, 'refused'],
    ['an answer without the promised iss', '/callback', 'code=c&state=n-1', waiting, true, 'refused'],
  ])('%s: %s?%s is %s', (_, path, query, awaited, issuerAlwaysNamed, verdict) => {
    const judged = judgeSignInAnswer({ path, query: new URLSearchParams(query), awaited, issuer, issuerAlwaysNamed });
    expect(judged.kind).toBe(verdict);
  });
});

describe('awaited answers', () => {
  it.each<[string, string | null, number, AwaitedAnswer | null]>([
    ['a waiting step', awaitedAnswerText(waiting), 1_999, waiting],
    ['a step at its expiry', awaitedAnswerText(waiting), 2_000, null],
    ['none stored', null, 0, null],
    ['an unreadable entry', '{"state":', 0, null],
    ['an entry without state', '{"expiresAt":5000}', 0, null],
    ['an entry with an empty state', '{"state":"","expiresAt":5000}', 0, null],
  ])('%s reads as %j', (_, text, now, expected) => {
    expect(readAwaitedAnswer(text, now)).toEqual(expected);
  });

  it.each<[string, string | null, AwaitedAnswer | null, boolean]>([
    ['the awaited state', 'n-1', waiting, true],
    ['another state', 'n-2', waiting, false],
    ['no state', null, waiting, false],
    ['a state when none is awaited', 'n-1', null, false],
  ])('a sign-out answer with %s is taken: %j', (_, state, awaited, taken) => {
    expect(isAwaitedSignOutAnswer(state, awaited)).toBe(taken);
  });

  it('makes one-time values of 256 bits that never repeat', () => {
    const values = new Set(Array.from({ length: 100 }, oneTimeValue));
    expect(values.size).toBe(100);
    for (const value of values) expect(value).toMatch(/^[\w-]{43}$/);
  });
});
