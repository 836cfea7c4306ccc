// One bridge call made by the page, answered as { value } or { failure }. (WebKit's
// automation takes a script result with a member named "error" for a script error.)
export const bridgeCall = (driver, command, args = {}) =>
  driver.executeAsyncScript(
    `const [command, args, done] = arguments;
     window.__TARNWELL_IPC__.invoke(command, args).then(
       (value) => done({ value }),
       (failure) => done({ failure: String(failure?.message ?? failure) }));`,
    [command, args],
  );
