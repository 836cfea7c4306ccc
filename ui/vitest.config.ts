import { defineConfig } from 'vitest/config';

// The map's Angular components import named exports of maplibre-gl, a CommonJS bundle: the
// test runner transforms them, so that the import reads those names like the program's build.
export default defineConfig({
  test: {
    server: { deps: { inline: ['@maplibre/ngx-maplibre-gl'] } },
  },
});
