import { HttpClient, HttpParams } from '@angular/common/http';
import { inject, Injectable } from '@angular/core';

import { apiId } from '../core/api/api-id';
import { getChecked } from '../core/api/checked-answer';
import { Event, EventFilter, EventPage, eventListSchema, eventPageSchema, eventSchema } from './resources';

/** An organisation's events: the open ones, the paged list, and one by id. */
@Injectable({ providedIn: 'root' })
export class EventService {
  private readonly http = inject(HttpClient);

  async getOpenEvents(organizationId: number): Promise<Event[]> {
    const params = new HttpParams({ fromObject: { organization: apiId(organizationId) } });
    return getChecked(this.http, '/api/v1/events/open', eventListSchema, params);
  }

  async getEvents(organizationId: number, filter: EventFilter = 'open', limit = 10, offset = 0): Promise<EventPage> {
    const params = new HttpParams({
      fromObject: {
        organization: apiId(organizationId),
        type: 'all',
        filter: eventFilter(filter),
        limit: apiId(limit),
        offset: apiId(offset),
      },
    });
    return getChecked(this.http, '/api/v1/events', eventPageSchema, params);
  }

  async getEvent(eventId: number): Promise<Event> {
    return getChecked(this.http, `/api/v1/event/${apiId(eventId)}`, eventSchema);
  }
}

/** Only the two fixed words travel. */
function eventFilter(filter: EventFilter): EventFilter {
  if (filter !== 'open' && filter !== 'closed') throw new TypeError(`Not an event filter: ${String(filter)}`);
  return filter;
}
