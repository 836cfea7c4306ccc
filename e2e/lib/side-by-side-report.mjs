// The printout of the side-by-side start-up benchmark: per scenario a table of medians and
// ranges per candidate, then the goals as ratios of medians, each marked met or not met.

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

export function summarise(values) {
  const present = values.filter((value) => Number.isFinite(value));
  if (present.length === 0) return null;
  return { median: median(present), min: Math.min(...present), max: Math.max(...present), n: present.length };
}

const metrics = [
  { key: 'execToNavigationMs', label: 'exec → navigation start (ms)' },
  { key: 'contentLoadedToReadyMs', label: 'DOMContentLoaded → ready (ms)' },
  { key: 'execToReadyMs', label: 'exec → first screen ready (ms)' },
  { key: 'pssMiB', label: 'PSS of the tree, 5 s after ready (MiB)' },
  { key: 'processCount', label: 'processes in the tree' },
];

const cell = (summary) => (summary ? `${Math.round(summary.median)} [${Math.round(summary.min)}–${Math.round(summary.max)}]` : '—');

function table(header, rows) {
  const widths = header.map((_, column) => Math.max(...[header, ...rows].map((row) => String(row[column]).length)));
  const line = (row) => row.map((value, column) => String(value).padEnd(widths[column])).join('  ').trimEnd();
  return [line(header), ...rows.map(line)].join('\n');
}

/** The table of one scenario: `samples` maps a candidate's id to its runs' figures. */
export function scenarioTable(candidates, samples) {
  const header = ['median [min–max]', ...candidates.map((candidate) => candidate.label)];
  const rows = metrics.map(({ key, label }) => [
    label,
    ...candidates.map((candidate) => cell(summarise((samples[candidate.id] ?? []).map((run) => run[key])))),
  ]);
  rows.push(['runs measured', ...candidates.map((candidate) => String((samples[candidate.id] ?? []).length))]);
  return table(header, rows);
}

/** A goal's line: the ratio of two medians against its bound. */
export function goalLine(label, numerator, denominator, bound) {
  if (!numerator || !denominator) return `  ${label.padEnd(56)} —       (≤ ${bound.toFixed(2)})  not measured`;
  const ratio = numerator.median / denominator.median;
  return `  ${label.padEnd(56)} ${ratio.toFixed(2).padEnd(7)} (≤ ${bound.toFixed(2)})  ${ratio <= bound ? 'met' : 'NOT met'}`;
}

export function microTable(candidates, samples) {
  const rows = [
    ['bridge call app:version, median (ms)', 'bridgeMs', 2],
    ["WebKit's own message round trip, median (ms)", 'engineEchoMs', 2],
    ['fetch of the smallest file, median (ms)', 'tinyFetchMs', 2],
    ['fetch of all files of the build at once (ms)', 'allAssetsMs', 0],
  ].map(([label, key, digits]) => [
    label,
    ...candidates.map((candidate) => {
      const summary = summarise((samples[candidate.id] ?? []).map((run) => run[key]));
      return summary ? `${summary.median.toFixed(digits)} [${summary.min.toFixed(digits)}–${summary.max.toFixed(digits)}]` : '—';
    }),
  ]);
  return table(['median of runs [min–max]', ...candidates.map((candidate) => candidate.label)], rows);
}
