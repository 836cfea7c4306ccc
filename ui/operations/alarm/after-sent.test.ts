import { EventSeverity } from '../../service-api/resources';
import { formAfterSent } from './after-sent';
import { AlarmFormValue } from './build-alarm';

const information: EventSeverity = { level: 0, name: 'Information', color: '#2196f3', icon: 'i' };
const high: EventSeverity = { level: 3, name: 'Hoch', color: '#ff5722', icon: '3' };

const sent: AlarmFormValue = {
  selectedUnits: [101, 102],
  newEventName: 'Brand',
  selectedEventId: null,
  selectedSeverity: high,
  alarmText: 'Feuer',
};
const emptied: AlarmFormValue = { selectedUnits: null, newEventName: null, selectedEventId: null, selectedSeverity: null, alarmText: null };

describe('formAfterSent', () => {
  it.each([
    { case: 'nothing changed meanwhile: all emptied', now: {}, after: {} },
    { case: 'a unit chosen meanwhile stays, the sent ones go', now: { selectedUnits: [101, 102, 105] }, after: { selectedUnits: [105] } },
    { case: 'units chosen meanwhile keep their order', now: { selectedUnits: [107, 101, 105] }, after: { selectedUnits: [107, 105] } },
    { case: 'a sent unit unchosen meanwhile stays unchosen', now: { selectedUnits: [102] }, after: {} },
    { case: 'all units unchosen meanwhile (null)', now: { selectedUnits: null }, after: {} },
    { case: 'a new alarm text stays', now: { alarmText: 'Feuer, zweite Meldung' }, after: { alarmText: 'Feuer, zweite Meldung' } },
    { case: 'a text emptied meanwhile stays empty', now: { alarmText: '' }, after: { alarmText: '' } },
    { case: 'a new event name stays', now: { newEventName: 'Brand 2' }, after: { newEventName: 'Brand 2' } },
    {
      case: 'a suggestion taken meanwhile stays with its name',
      now: { newEventName: 'Ölspur Kirchweg', selectedEventId: 3 },
      after: { newEventName: 'Ölspur Kirchweg', selectedEventId: 3 },
    },
    {
      case: 'an open event of the sent name taken meanwhile keeps the name too',
      now: { selectedEventId: 4 },
      after: { newEventName: 'Brand', selectedEventId: 4 },
    },
    { case: 'another severity stays', now: { selectedSeverity: information }, after: { selectedSeverity: information } },
    { case: '"Kein Schweregrad" chosen meanwhile stays', now: { selectedSeverity: null }, after: {} },
    { case: 'the sent severity, read anew, is emptied', now: { selectedSeverity: { ...high } }, after: {} },
    {
      case: 'a whole next alarm typed meanwhile stays',
      now: { selectedUnits: [105], newEventName: 'Wasser', selectedSeverity: information, alarmText: 'Keller' },
      after: { selectedUnits: [105], newEventName: 'Wasser', selectedSeverity: information, alarmText: 'Keller' },
    },
  ])('$case', ({ now, after }) => {
    expect(formAfterSent(sent, { ...sent, ...now })).toEqual({ ...emptied, ...after });
  });

  it('a severity of level 0 sent and still chosen is emptied, though it is falsy', () => {
    const sentInformation = { ...sent, selectedSeverity: information };
    expect(formAfterSent(sentInformation, { ...sentInformation, selectedSeverity: { ...information } }).selectedSeverity).toBeNull();
    expect(formAfterSent(sentInformation, { ...sentInformation, selectedSeverity: null }).selectedSeverity).toBeNull();
  });
});
