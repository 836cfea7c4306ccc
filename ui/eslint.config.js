// @ts-check
const eslint = require('@eslint/js');
const tseslint = require('typescript-eslint');
const angular = require('angular-eslint');

/** Feature folders: core/ is the foundation and never imports from them. */
const coreFeatureRule = {
  group: ['**/operations', '**/operations/**', '**/journal', '**/journal/**', '**/directory', '**/directory/**'],
  message: 'core/ must not import from a feature folder.',
};

/** The signed-in frame's exception: it reads the organisation list and its record. */
const frameFeatureRule = {
  group: [
    '**/operations/*',
    '**/operations/*/**',
    '!**/operations/organization.service',
    '!**/operations/resources',
    '**/journal',
    '**/journal/**',
    '**/directory',
    '**/directory/**',
  ],
  message: 'core/ must not import from a feature folder.',
};

/**
 * The program's bridge stays inside core/shell/: everything else asks the platform object
 * (shell/platform), chosen at bootstrap (shell/provide-platform), or in tests its fake.
 */
const shellInternals = {
  group: ['**/shell/*', '!**/shell/platform', '!**/shell/provide-platform', '!**/shell/testing'],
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
      'no-restricted-syntax': ['error', ...bridgeGlobals],
    },
  },
  ...importRules(['**/*.ts'], ['**/*.test.ts'], [shellInternals]),
  // core/ is the foundation: features build on it, never the other way round. Screens
  // of a feature reach the route table only through lazy import().
  ...importRules(['core/**/*.ts'], ['core/**/*.test.ts'], [coreFeatureRule, shellInternals]),
  // The signed-in frame chooses among the user's organisations: it is the one part of
  // core/ that reads the organisation list and its record.
  ...importRules(['core/frame/**/*.ts'], ['core/frame/**/*.test.ts'], [frameFeatureRule, shellInternals]),
  {
    // The bridge's own folder: its globals and modules are its business.
    files: ['core/shell/**/*.ts'],
    rules: {
      'no-restricted-imports': ['error', { patterns: [coreFeatureRule] }],
      'no-restricted-syntax': 'off',
    },
  },
  {
    files: ['**/*.html'],
    extends: [...angular.configs.templateRecommended, ...angular.configs.templateAccessibility],
  },
);
