import { AlarmResources, EventSeverity, ResourcesAlarm } from '../../service-api/resources';

/** What the alarm form holds. After a reset every member is null, which counts as empty. */
export interface AlarmFormValue {
  /** The chosen units, in the order they were chosen. */
  selectedUnits: number[] | null;
  /** The text of the event field. */
  newEventName: string | null;
  /** The open event whose suggestion was taken, until the field is edited again. */
  selectedEventId: number | null;
  selectedSeverity: EventSeverity | null;
  alarmText: string | null;
}

/**
 * Whether the form holds anything the user would lose by leaving: a chosen unit, an event,
 * a severity or a text. Spaces count, as they are sent as typed; a form emptied by hand holds nothing.
 */
export function holdsInput(form: Partial<AlarmFormValue>): boolean {
  return (
    (form.selectedUnits?.length ?? 0) > 0 ||
    (form.newEventName ?? '') !== '' ||
    (form.selectedEventId ?? null) !== null ||
    (form.selectedSeverity ?? null) !== null ||
    (form.alarmText ?? '') !== ''
  );
}

/**
 * The alarm request the form stands for, or undefined while it is incomplete or no
 * organisation is current. It joins the chosen open event, else it names a new one by the
 * field's text without surrounding spaces. The alarm text goes out exactly as typed.
 */
export function buildAlarm(form: Partial<AlarmFormValue>, organizationId: number | null | undefined): ResourcesAlarm | undefined {
  const units = form.selectedUnits;
  const message = form.alarmText ?? '';
  const eventId = form.selectedEventId ?? null;
  const eventName = (form.newEventName ?? '').trim();
  // An empty list is refused like none: an alarm without units cannot reach anybody.
  if (!units?.length || message === '' || (eventId === null && eventName === '')) return undefined;
  if (!organizationId) return undefined;

  // Members in the order the service documents them.
  const alarmResources: AlarmResources = { allUsers: false, labels: [], scenarios: [], unitExternalIDs: [], users: [], units: [...units] };
  const event = eventId !== null ? { eventID: eventId } : { eventName };
  const severity = form.selectedSeverity ? { eventSeverityLevel: form.selectedSeverity.level } : {};
  return { alarmResources, message, organizationID: organizationId, ...event, ...severity };
}
