import { EventSeverity } from '../../service-api/resources';
import { AlarmFormValue } from './build-alarm';

/** Severities are read anew on every focus, so the same choice may be another object. */
const sameSeverity = (a: EventSeverity | null, b: EventSeverity | null): boolean => (a?.level ?? null) === (b?.level ?? null);

/**
 * What the form holds once the alarm sent from `sent` has been accepted, when it holds
 * `now`: what the user changed while the alarm was on its way is the start of the next one
 * and stays; what still equals the sent value is emptied (null, as a reset leaves it). Of the
 * units, the sent ones are unchosen and those chosen since stay, in their order. The event
 * field and the chosen open event go together: a name left alone beside a newly taken
 * suggestion would send the next alarm to an event the field no longer shows.
 */
export function formAfterSent(sent: AlarmFormValue, now: AlarmFormValue): AlarmFormValue {
  const sentUnits = new Set(sent.selectedUnits ?? []);
  const newUnits = (now.selectedUnits ?? []).filter((unit) => !sentUnits.has(unit));
  const sameEvent = (now.newEventName ?? '') === (sent.newEventName ?? '') && now.selectedEventId === sent.selectedEventId;
  return {
    selectedUnits: newUnits.length > 0 ? newUnits : null,
    newEventName: sameEvent ? null : now.newEventName,
    selectedEventId: sameEvent ? null : now.selectedEventId,
    selectedSeverity: sameSeverity(now.selectedSeverity, sent.selectedSeverity) ? null : now.selectedSeverity,
    alarmText: (now.alarmText ?? '') === (sent.alarmText ?? '') ? null : now.alarmText,
  };
}
