// @ts-check
const eslint = require('@eslint/js');
const tseslint = require('typescript-eslint');
const angular = require('angular-eslint');
const importPlugin = require('eslint-plugin-import');

/**
 * The program's bridge stays inside core/shell/: everything else asks the platform object
 * (shell/platform), chosen at bootstrap (shell/provide-platform), or in tests its fake; the
 * bootstrap also feeds the window's focus to the query cache (shell/query-window-focus).
 */
const shellInternals = {
  group: ['**/shell/*', '!**/shell/platform', '!**/shell/provide-platform', '!**/shell/query-window-focus', '!**/shell/testing'],
  message: 'Outside core/shell/ use the platform object (PLATFORM from core/shell/platform), not the bridge.',
};
const shellTestingOnlyInTests = {
  group: ['**/shell/testing/*'],
  message: 'The fake platform is for tests.',
};
/**
 * The import restrictions of some files (a later block replaces an earlier one's list as a
 * whole, so each block names all that apply); their tests may use the fake platform too.
 */
function importRules(files, testFiles, patterns) {
  return [
    { files, rules: { 'no-restricted-imports': ['error', { patterns: [...patterns, shellTestingOnlyInTests] }] } },
    { files: testFiles, rules: { 'no-restricted-imports': ['error', { patterns }] } },
  ];
}

const bridgeGlobals = [
  {
    selector: 'Identifier[name=/^__TARNWELL_/]',
    message: 'The shell globals belong to core/shell/; use the platform object.',
  },
  {
    selector: 'Literal[value=/^__TARNWELL_/]',
    message: 'The shell globals belong to core/shell/; use the platform object.',
  },
];

/**
 * import/no-cycle skips `import type`, so a circle of type imports would pass unseen. The
 * program's own modules are therefore imported with plain imports, types too (TypeScript drops
 * an import that is only used as a type); a package may still be imported for its types alone.
 */
const ownTypeImports = [
  {
    selector: 'ImportDeclaration[importKind="type"][source.value=/^\\./]',
    message: 'Import the program\'s own types with a plain import, so that import/no-cycle sees it.',
  },
  {
    selector: 'ImportDeclaration[source.value=/^\\./] > ImportSpecifier[importKind="type"]',
    message: 'Import the program\'s own types with a plain import, so that import/no-cycle sees it.',
  },
];

/**
 * The layers of the user interface, each importing only from the ones below it: core/ at the
 * bottom; above it the service's API (service-api/), then the shared widgets (widgets/); then
 * the features side by side, none importing another, so that what two features share lives
 * below them; on top the program's entry (main.ts, screens.ts), which gathers the features'
 * screens.
 */
const features = ['./operations', './journal', './directory'];
const entry = ['./main.ts', './screens.ts'];
const layerZones = [
  {
    target: './core',
    from: ['./service-api', './widgets', ...features, ...entry],
    message: 'core/ is the bottom layer: it imports neither service-api/, widgets/, a feature nor the program\'s entry.',
  },
  {
    target: './service-api',
    from: ['./widgets', ...features, ...entry],
    message: 'service-api/ imports only from core/.',
  },
  {
    target: './widgets',
    from: [...features, ...entry],
    message: 'widgets/ imports only from core/ and service-api/.',
  },
  ...features.map((feature) => ({
    target: feature,
    from: features.filter((other) => other !== feature),
    message: 'A feature imports no other feature: what features share belongs in core/, service-api/ or widgets/.',
  })),
];

module.exports = tseslint.config(
  {
    ignores: ['dist/', '.angular/', '.generated/', 'node_modules/', 'out-tsc/'],
  },
  {
    files: ['**/*.ts'],
    extends: [
      eslint.configs.recommended,
      ...tseslint.configs.recommended,
      ...tseslint.configs.stylistic,
      ...angular.configs.tsRecommended,
    ],
    processor: angular.processInlineTemplates,
    languageOptions: {
      parserOptions: {
        projectService: true,
        tsconfigRootDir: __dirname,
      },
    },
    rules: {
      '@angular-eslint/directive-selector': [
        'error',
        { type: 'attribute', prefix: ['app', 'tw'], style: 'camelCase' },
      ],
      '@angular-eslint/component-selector': [
        'error',
        { type: 'element', prefix: ['app', 'tw', 'avatar'], style: 'kebab-case' },
      ],
      '@typescript-eslint/no-floating-promises': 'error',
      '@typescript-eslint/no-misused-promises': 'error',
      // Deliberate log lines are console.error and console.warn with an English prefix.
      'no-console': ['error', { allow: ['error', 'warn'] }],
      'no-restricted-syntax': ['error', ...bridgeGlobals, ...ownTypeImports],
    },
  },
  ...importRules(['**/*.ts'], ['**/*.test.ts'], [shellInternals]),
  {
    // The import graph follows the layers (layerZones), not even a lazy import() reaches up,
    // and no module may take part in an import circle.
    files: ['**/*.ts'],
    plugins: { import: importPlugin },
    settings: {
      'import/parsers': { '@typescript-eslint/parser': ['.ts'] },
      'import/resolver': { node: { extensions: ['.ts', '.mjs', '.js'] } },
    },
    rules: {
      'import/no-restricted-paths': ['error', { basePath: __dirname, zones: layerZones }],
      'import/no-cycle': ['error', { ignoreExternal: true }],
    },
  },
  {
    // The bridge's own folder: its globals and modules are its business.
    files: ['core/shell/**/*.ts'],
    rules: {
      'no-restricted-imports': 'off',
      'no-restricted-syntax': ['error', ...ownTypeImports],
    },
  },
  {
    files: ['**/*.html'],
    extends: [...angular.configs.templateRecommended, ...angular.configs.templateAccessibility],
  },
);
