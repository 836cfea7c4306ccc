import { User } from '../../core/user/user';
import { Label } from '../../service-api/resources';

/** Whether the label applies to the participant or the participant may pause it. */
export function concernsUser(label: Label, userId: number): boolean {
  return (label.assignees ?? []).includes(userId) || (label.pauseableUsers ?? []).includes(userId);
}

/** The participants whom every chosen label concerns; with none chosen, all of them. */
export function filterUsersByLabels(users: readonly User[], chosen: readonly Label[]): User[] {
  return users.filter((user) => chosen.every((label) => concernsUser(label, user.id)));
}

/** Whether the label is among the chosen ones; a label is known by its name, also after a new read. */
export function isChosen(label: Label, chosen: readonly Label[]): boolean {
  return chosen.some((other) => other.name === label.name);
}

/**
 * The chosen labels as the latest read has them, in the order chosen. The filter keeps names
 * rather than label objects: a refetch brings new objects, and the filter, its chips and the
 * participants' panels must all show the same read. A name the read no longer has drops out.
 */
export function resolveChosenLabels(chosenNames: readonly string[], labels: readonly Label[]): Label[] {
  const byName = new Map(labels.map((label) => [label.name, label]));
  return chosenNames.flatMap((name) => byName.get(name) ?? []);
}

/** The labels not chosen yet, in their order. */
export function unchosenLabels(labels: readonly Label[], chosen: readonly Label[]): Label[] {
  return labels.filter((label) => !isChosen(label, chosen));
}

/** The offered labels whose name contains the typed text, ignoring case; all of them for no text. */
export function labelSuggestions(offered: readonly Label[], typed: string): Label[] {
  const needle = typed.toLowerCase();
  return offered.filter((label) => label.name.toLowerCase().includes(needle));
}

/**
 * The label an entry ended with Enter or a comma chooses: the offered one named exactly
 * (case counts) like the trimmed text; none for an empty text or no such label.
 */
export function labelForEntry(offered: readonly Label[], typed: string): Label | undefined {
  const name = typed.trim();
  if (name === '') return undefined;
  return offered.find((label) => label.name === name);
}

/** The labels that apply to the participant now. */
export function assignedLabels(labels: readonly Label[], userId: number): Label[] {
  return labels.filter((label) => (label.assignees ?? []).includes(userId));
}

/** The labels the participant has paused: pausable by them and not applying to them now. */
export function pausedLabels(labels: readonly Label[], userId: number): Label[] {
  return labels.filter((label) => (label.pauseableUsers ?? []).includes(userId) && !(label.assignees ?? []).includes(userId));
}
