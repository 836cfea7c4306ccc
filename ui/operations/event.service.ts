import { HttpClient } from '@angular/common/http';
import { inject, Injectable } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { apiId } from './api-id';
import { Event, EventFilter, EventPage } from './resources';

/** An organisation's events: the open ones, the paged list, and one by id. */
@Injectable({ providedIn: 'root' })
export class EventService {
  private readonly http = inject(HttpClient);

  async getOpenEvents(organizationId: number): Promise<Event[]> {
    return firstValueFrom(this.http.get<Event[]>(`/api/v1/events/open?organization=${apiId(organizationId)}`));
  }

  async getEvents(organizationId: number, filter: EventFilter = 'open', limit = 10, offset = 0): Promise<EventPage> {
    const query =
      `organization=${apiId(organizationId)}&type=all&filter=${eventFilter(filter)}` +
      `&limit=${apiId(limit)}&offset=${apiId(offset)}`;
    return firstValueFrom(this.http.get<EventPage>(`/api/v1/events?${query}`));
  }

  async getEvent(eventId: number): Promise<Event> {
    return firstValueFrom(this.http.get<Event>(`/api/v1/event/${apiId(eventId)}`));
  }
}

/** Only the two fixed words travel; the value is written into the query string as it is. */
function eventFilter(filter: EventFilter): EventFilter {
  if (filter !== 'open' && filter !== 'closed') throw new TypeError(`Not an event filter: ${String(filter)}`);
  return filter;
}
