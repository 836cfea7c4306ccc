// The grouping scan of the units screen, away from the page's main thread (see NearbyGroupScanner).
import { GroupScanAnswer, GroupScanRequest, scanGroups } from './nearby-groups';

addEventListener('message', ({ data: { id, coordinates } }: MessageEvent<GroupScanRequest>) => {
  const groups = scanGroups(coordinates);
  postMessage({ id, groups } satisfies GroupScanAnswer, { transfer: [groups.buffer] });
});
