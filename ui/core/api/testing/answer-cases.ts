/**
 * The answer with a field the user interface does not know added to every object in it, as
 * a newer service might send it.
 */
export function withUnknownFields<T>(answer: T): T {
  return addField(answer) as T;
}

function addField(answer: unknown): unknown {
  if (Array.isArray(answer)) return answer.map(addField);
  if (answer === null || typeof answer !== 'object') return answer;
  const copy: Record<string, unknown> = { addedLater: { by: 'a newer service' } };
  for (const [key, value] of Object.entries(answer)) copy[key] = addField(value);
  return copy;
}
