// @ts-check
const eslint = require('@eslint/js');
const tseslint = require('typescript-eslint');
const angular = require('angular-eslint');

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
            {
              group: ['**/operations', '**/operations/**', '**/journal', '**/journal/**', '**/directory', '**/directory/**'],
              message: 'core/ must not import from a feature folder.',
            },
          ],
        },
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
            {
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
            },
          ],
        },
      ],
    },
  },
  {
    files: ['**/*.html'],
    extends: [...angular.configs.templateRecommended, ...angular.configs.templateAccessibility],
  },
);
