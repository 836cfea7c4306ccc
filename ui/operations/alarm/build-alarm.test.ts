import { EventSeverity } from '../../service-api/resources';
import { AlarmFormValue, buildAlarm, holdsInput } from './build-alarm';

const information: EventSeverity = { level: 0, name: 'Information', color: '#2196f3', icon: 'i' };
const high: EventSeverity = { level: 3, name: 'Hoch', color: '#ff5722', icon: '3' };

const complete: AlarmFormValue = {
  selectedUnits: [101],
  newEventName: 'Brand',
  selectedEventId: null,
  selectedSeverity: null,
  alarmText: 'Feuer',
};
const resources = (units: number[]) => ({ allUsers: false, labels: [], scenarios: [], unitExternalIDs: [], users: [], units });

describe('buildAlarm', () => {
  it.each([
    {
      case: 'a new event by its name, trimmed',
      form: { newEventName: '  Brand Lagerhalle  ' },
      alarm: { alarmResources: resources([101]), message: 'Feuer', organizationID: 12, eventName: 'Brand Lagerhalle' },
    },
    {
      case: 'a clicked suggestion joins its open event',
      form: { newEventName: 'Ölspur Kirchweg', selectedEventId: 3 },
      alarm: { alarmResources: resources([101]), message: 'Feuer', organizationID: 12, eventID: 3 },
    },
    {
      // Typing after the click clears the event; the field's text then names a new one.
      case: 'a suggestion clicked, then edited',
      form: { newEventName: 'Ölspur Kirchwegx ', selectedEventId: null },
      alarm: { alarmResources: resources([101]), message: 'Feuer', organizationID: 12, eventName: 'Ölspur Kirchwegx' },
    },
    {
      case: 'an alarm text of spaces only, sent as typed',
      form: { alarmText: '   ' },
      alarm: { alarmResources: resources([101]), message: '   ', organizationID: 12, eventName: 'Brand' },
    },
    {
      case: 'text with surrounding spaces is not trimmed',
      form: { alarmText: ' Feuer\n' },
      alarm: { alarmResources: resources([101]), message: ' Feuer\n', organizationID: 12, eventName: 'Brand' },
    },
    {
      case: 'units in the order of choosing (C, A, B, then A unchosen)',
      form: { selectedUnits: [103, 102] },
      alarm: { alarmResources: resources([103, 102]), message: 'Feuer', organizationID: 12, eventName: 'Brand' },
    },
    {
      case: 'a severity of level 0 is sent',
      form: { selectedSeverity: information },
      alarm: { alarmResources: resources([101]), message: 'Feuer', organizationID: 12, eventName: 'Brand', eventSeverityLevel: 0 },
    },
    {
      case: 'a severity with an open event',
      form: { selectedSeverity: high, selectedEventId: 1, newEventName: 'Brand Lagerhalle Industriestraße' },
      alarm: { alarmResources: resources([101]), message: 'Feuer', organizationID: 12, eventID: 1, eventSeverityLevel: 3 },
    },
    { case: 'no units (null after a reset)', form: { selectedUnits: null }, alarm: undefined },
    { case: 'no units (all unchosen again)', form: { selectedUnits: [] }, alarm: undefined },
    { case: 'an empty alarm text', form: { alarmText: '' }, alarm: undefined },
    { case: 'a null alarm text', form: { alarmText: null }, alarm: undefined },
    { case: 'an event field of spaces only', form: { newEventName: '   ' }, alarm: undefined },
    { case: 'a null event field', form: { newEventName: null }, alarm: undefined },
    { case: 'no organisation', form: {}, organizationId: null, alarm: undefined },
    { case: 'the organisation 0 of the start', form: {}, organizationId: 0, alarm: undefined },
  ])('$case', ({ form, organizationId = 12, alarm }) => {
    const built = buildAlarm({ ...complete, ...form }, organizationId);
    expect(built).toEqual(alarm);
    // The members go out in the order the service documents, with nothing left undefined.
    if (alarm) expect(JSON.stringify(built)).toBe(JSON.stringify(alarm));
  });
});

describe('holdsInput', () => {
  const empty: AlarmFormValue = { selectedUnits: [], newEventName: '', selectedEventId: null, selectedSeverity: null, alarmText: '' };
  it.each([
    { case: 'a new form', form: empty, holds: false },
    { case: 'a form after a reset (every member null)', form: {}, holds: false },
    { case: 'a chosen unit', form: { selectedUnits: [101] }, holds: true },
    { case: 'units chosen and unchosen again', form: { selectedUnits: [] }, holds: false },
    { case: 'an event name', form: { newEventName: 'Brand' }, holds: true },
    { case: 'a chosen open event', form: { selectedEventId: 3 }, holds: true },
    { case: 'a severity', form: { selectedSeverity: information }, holds: true },
    { case: 'an alarm text of spaces, which would be sent', form: { alarmText: '  ' }, holds: true },
  ])('$case: $holds', ({ form, holds }) => {
    expect(holdsInput({ ...empty, ...form })).toBe(holds);
  });
});
