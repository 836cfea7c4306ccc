import { QuickAction } from '../../core/organization/organization';
import { accordionPanels, groupQuickActions } from './quick-action-groups';

/** A one-click quick action of organisation 1 in `category`. */
function action(id: number, category: string | null | undefined, oneClick = true): QuickAction {
  return {
    id,
    name: `Alarm ${id}`,
    icon: 'campaign',
    color: '#c62828',
    ...(category === undefined ? {} : { category }),
    one_click: oneClick,
    resource: 'resource-template',
    resource_id: 100 + id,
    organization_id: 1,
  };
}

/** A panel as seen: title, "open" when it starts open, "disabled" for the empty one, and its cards. */
function seen(answer: QuickAction[] | null | undefined): string[] {
  return accordionPanels(groupQuickActions(answer)).map(
    (panel) =>
      `${panel.title}${panel.startsOpen ? ' (open)' : ''}${panel.empty ? ' (disabled)' : ''}: ${panel.quickActions.map((q) => q.id).join(',')}`,
  );
}

describe('quick-action panels', () => {
  it.each<[string, QuickAction[] | null | undefined, string[]]>([
    ['no answer', undefined, ['Keine Quick-Actions vorhanden (disabled): ']],
    ['an empty list', [], ['Keine Quick-Actions vorhanden (disabled): ']],
    ['none one-click', [action(1, 'default', false), action(2, 'Zug', false)], ['Keine Quick-Actions vorhanden (disabled): ']],
    ['only "default": Standard, open', [action(1, 'default'), action(2, 'default')], ['Standard (open): 1,2']],
    [
      '"default" and one other: Standard first, both closed',
      [action(1, 'Zug'), action(2, 'default'), action(3, 'default')],
      ['Standard: 2,3', 'Zug: 1'],
    ],
    ['no "default": only the categories, closed, no empty panel', [action(1, 'Zug'), action(2, 'Beta')], ['Beta: 2', 'Zug: 1']],
    [
      'categories by character code, upper case first',
      [action(1, 'Zug'), action(2, 'alpha'), action(3, 'Beta')],
      ['Beta: 3', 'Zug: 1', 'alpha: 2'],
    ],
    [
      'no category (null or absent) last, with an empty title',
      [action(1, null), action(2, 'Zug'), action(3, undefined), action(4, 'default')],
      ['Standard: 4', 'Zug: 2', ': 1,3'],
    ],
    [
      'each group in the order of the answer, without those that are not one-click',
      [action(5, 'Zug'), action(1, 'Zug', false), action(3, 'Zug'), action(2, 'default', false), action(4, 'Zug')],
      ['Zug: 5,3,4'],
    ],
  ])('%s', (_case, answer, expected) => {
    expect(seen(answer)).toEqual(expected);
  });

  it('gives an empty record for an empty answer, else both members in the order categories first occur', () => {
    expect(groupQuickActions([])).toEqual({});
    const groups = groupQuickActions([action(1, 'Zug'), action(2, 'Beta'), action(3, 'default'), action(4, 'Zug')]);
    expect(groups.defaultQuickActions!.map((q) => q.id)).toEqual([3]);
    expect([...groups.nonDefaultQuickActionsGrouped!].map(([category, list]) => [category, list.map((q) => q.id)])).toEqual([
      ['Zug', [1, 4]],
      ['Beta', [2]],
    ]);
    expect(groupQuickActions([action(1, 'Zug')]).defaultQuickActions).toEqual([]);
  });
});
