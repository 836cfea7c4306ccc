import { signOutRoute } from './sign-out-address';

describe('signOutRoute', () => {
  const endSession = 'https://sso.example/connect/logout';
  it.each([
    {
      case: 'inside the installed program: the system browser, back through the program link',
      setting: { signInReturn: 'program-link', pageOrigin: 'tarnwell://localhost' },
      expected: {
        opensIn: 'system-browser',
        address: `${endSession}?post_logout_redirect_uri=tarnwell-orvane%3A%2F%2Flogout&client_id=orvane&state=s-1%2B%2F`,
      },
    },
    {
      case: 'inside a development build of the program: the page itself',
      setting: { signInReturn: 'development-server', pageOrigin: 'http://localhost:4200' },
      expected: {
        opensIn: 'page',
        address: `${endSession}?post_logout_redirect_uri=http%3A%2F%2Flocalhost%3A4200%2Flogout&client_id=orvane&state=s-1%2B%2F`,
      },
    },
    {
      case: 'in a browser: the page itself',
      setting: { signInReturn: 'page', pageOrigin: 'https://orvane.example' },
      expected: {
        opensIn: 'page',
        address: `${endSession}?post_logout_redirect_uri=https%3A%2F%2Forvane.example%2Flogout&client_id=orvane&state=s-1%2B%2F`,
      },
    },
  ] as const)('$case', ({ setting, expected }) => {
    expect(signOutRoute(endSession, 'orvane', 's-1+/', setting)).toEqual(expected);
  });

  it('adds to a sign-out address that has a query already', () => {
    const { address } = signOutRoute(`${endSession}?tenant=a`, 'orvane', 's', { signInReturn: 'page', pageOrigin: 'https://o.example' });
    expect(address).toBe(`${endSession}?tenant=a&post_logout_redirect_uri=https%3A%2F%2Fo.example%2Flogout&client_id=orvane&state=s`);
  });
});
