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

// Collects the named shell events in window.__heardEvents; answers { value } or { failure }.
export const listenInPage = (driver, events) =>
  driver.executeAsyncScript(
    `const [events, done] = arguments;
     const ipc = window.__TARNWELL_IPC__;
     window.__heardEvents = [];
     Promise.all(events.map((event) => {
       const handler = ipc.registerCallback((message) => window.__heardEvents.push(message.event));
       return ipc.invoke('event:listen', { event, target: 'any', handler });
     })).then(
       (ids) => done({ value: ids }),
       (failure) => done({ failure: String(failure?.message ?? failure) }));`,
    [events],
  );

export const heardEvents = (driver) => driver.executeScript('return window.__heardEvents', []);
