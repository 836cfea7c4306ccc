import {
  HttpBackend,
  HttpErrorResponse,
  HttpEvent,
  HttpHeaders,
  HttpParams,
  HttpRequest,
  HttpResponse,
} from '@angular/common/http';
import { DOCUMENT, inject, Injectable, Injector } from '@angular/core';
import { Observable } from 'rxjs';

import { PLATFORM } from '../shell/platform';
import { StorageService } from '../storage/storage.service';
import { ACCESS_TOKEN_SOURCE } from './access-token';
import { deriveApiBaseUrl } from './api-base-url';

/** The plain-text prefix that marks a request to the service's REST API. */
const apiPrefix = '/api';

const jsonContentType = 'application/json';

/**
 * The one way out for every HTTP request of the user interface. Paths beginning with "/api"
 * go to the service address with the user's bearer token; every other URL (the identity
 * provider's discovery document, key set and token endpoint) is sent as it is and never
 * carries the token. The platform sends it: inside the desktop program the program's HTTP
 * client, in a browser the page's fetch.
 *
 * A request runs to its end even when the caller stops listening.
 */
@Injectable({ providedIn: 'root' })
export class ApiBackend implements HttpBackend {
  private readonly injector = inject(Injector);
  private readonly storage = inject(StorageService);
  private readonly document = inject(DOCUMENT);
  private readonly platform = inject(PLATFORM);

  handle(request: HttpRequest<unknown>): Observable<HttpEvent<unknown>> {
    return new Observable<HttpEvent<unknown>>((subscriber) => {
      this.send(request).then(
        (response) => {
          subscriber.next(response);
          subscriber.complete();
        },
        (error: unknown) => subscriber.error(error),
      );
    });
  }

  private async send(request: HttpRequest<unknown>): Promise<HttpResponse<unknown>> {
    let url = request.urlWithParams;
    let headers = request.headers;
    if (url.startsWith(apiPrefix)) {
      url = (await this.serviceAddress()) + url;
      // Looked up here, not at construction: the token's source sends its own requests
      // through this backend.
      const token = await this.injector.get(ACCESS_TOKEN_SOURCE).getAccessToken();
      if (token) headers = headers.set('Authorization', `Bearer ${token}`);
    }

    const init: RequestInit = {
      method: request.method,
      headers: firstValues(headers),
      body: requestBody(request),
    };
    const answer = await this.platform.fetch(url, init);
    const succeeded = answer.status >= 200 && answer.status <= 299;
    const body = await decodeBody(answer, succeeded && request.responseType === 'text');

    if (succeeded) {
      return new HttpResponse({
        body,
        status: answer.status,
        statusText: answer.statusText,
        url: answer.url || url,
      });
    }
    throw new HttpErrorResponse({
      error: body,
      status: answer.status,
      statusText: answer.statusText,
      url: request.url,
    });
  }

  /** Read anew for every request, so that a changed address applies from the next one on. */
  private serviceAddress(): Promise<string> | string {
    return this.platform.userChoosesService
      ? this.storage.getBaseUrl()
      : deriveApiBaseUrl(this.document.location.hostname);
  }
}

/** One value per header name: the first one given. */
function firstValues(headers: HttpHeaders): Record<string, string> {
  const plain: Record<string, string> = {};
  for (const name of headers.keys()) {
    const value = headers.get(name);
    if (value !== null) plain[name] = value;
  }
  return plain;
}

/**
 * JSON only when the caller declared it: the backend never picks a content type itself.
 * Form parameters travel as their URL-encoded text, anything else as it was given.
 */
function requestBody(request: HttpRequest<unknown>): BodyInit | undefined {
  const { body } = request;
  if (body === null || body === undefined) return undefined;
  if (request.headers.get('Content-Type') === jsonContentType) return JSON.stringify(body);
  if (body instanceof HttpParams) return body.toString();
  if (
    typeof body === 'string' ||
    body instanceof Blob ||
    body instanceof ArrayBuffer ||
    ArrayBuffer.isView(body) ||
    body instanceof FormData ||
    body instanceof URLSearchParams
  ) {
    return body as BodyInit;
  }
  return String(body);
}

/**
 * JSON when the answer says so (an unparsable body fails the request), text otherwise. A
 * caller that asked for text takes the body of a success as it came: the writes that need only
 * the outcome ask so, because the service may accept one with an empty or odd body, and that
 * must not make the user send it twice.
 */
async function decodeBody(answer: Response, asText: boolean): Promise<unknown> {
  const text = await answer.text();
  if (!asText && answer.headers.get('content-type')?.includes(jsonContentType)) return JSON.parse(text);
  return text;
}
