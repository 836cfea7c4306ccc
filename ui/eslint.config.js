// @ts-check
const eslint = require('@eslint/js');
const tseslint = require('typescript-eslint');
const angular = require('angular-eslint');

/** Feature folders: core/ is the foundation and never imports from them. */
const featureFolders = ['**/operations', '**/operations/**', '**/journal', '**/journal/**', '**/directory', '**/directory/**'];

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
      'no-restricted-imports': ['error', { patterns: [shellInternals, shellTestingOnlyInTests] }],
      'no-restricted-syntax': ['error', ...bridgeGlobals],
    },
  },
  {
    files: ['**/*.test.ts'],
    rules: {
      'no-restricted-imports': ['error', { patterns: [shellInternals] }],
    },
  },
  {
    // core/ is the foundation: features build on it, never the other way round. Screens
    // of a feature reach the route table only through lazy import().
    files: ['core/**/*.ts'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            { group: featureFolders, message: 'core/ must not import from a feature folder.' },
            shellInternals,
            shellTestingOnlyInTests,
          ],
        },
      ],
    },
  },
  {
    files: ['core/**/*.test.ts'],
    rules: {
      'no-restricted-imports': [
        'error',
        { patterns: [{ group: featureFolders, message: 'core/ must not import from a feature folder.' }, shellInternals] },
      ],
    },
  },
  {
    // The signed-in frame chooses among the user's organisations: it is the one part of
    // core/ that reads the organisation list and its record.
    files: ['core/frame/**/*.ts'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            frameFeatureRule,
            shellInternals,
            shellTestingOnlyInTests,
          ],
        },
      ],
    },
  },
  {
    files: ['core/frame/**/*.test.ts'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            frameFeatureRule,
            shellInternals,
          ],
        },
      ],
    },
  },
  {
    // The bridge's own folder: its globals and modules are its business.
    files: ['core/shell/**/*.ts'],
    rules: {
      'no-restricted-imports': ['error', { patterns: [{ group: featureFolders, message: 'core/ must not import from a feature folder.' }] }],
      'no-restricted-syntax': 'off',
    },
  },
  {
    files: ['**/*.html'],
    extends: [...angular.configs.templateRecommended, ...angular.configs.templateAccessibility],
  },
);
