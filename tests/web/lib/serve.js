// A plain static file server for the page's folder, on 127.0.0.1 and a free port.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

// Serves `root`; resolves to { url, requests, givenUp, breakFile(path, fault), mend(path), close() }.
// `requests` lists every path asked for, so a test can see that the page fetched nothing but
// its own files. Files named in `missing` (paths such as '/laia.data') answer 404, as on a
// site where they were left out. breakFile makes a file fail from the next request on, until
// mend(path): { status } answers that status; { stallAfter: n } sends the headers (with the
// file's true length) and n bytes, then nothing more; { body } serves other bytes in its
// place, with their own honest length; { edit: (bytes) => bytes } serves the file changed.
// `givenUp` lists the paths of stalled answers the browser closed before they were complete.
export function serve(root, { missing = [] } = {}) {
  const requests = [];
  const faults = new Map(missing.map((path) => [path, { status: 404 }]));
  const stalled = new Set();
  const givenUp = [];
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    requests.push(path);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (!file.startsWith(normalize(root) + sep)) {
      res.writeHead(403).end();
      return;
    }
    const fault = faults.get(path);
    if (fault?.status) {
      res.writeHead(fault.status).end();
      return;
    }
    let body;
    try {
      body = await readFile(file);
    } catch {
      res.writeHead(404).end();
      return;
    }
    if (fault?.body) body = fault.body;
    if (fault?.edit) body = fault.edit(body);
    res.writeHead(200, {
      'content-type': TYPES[extname(file)] ?? 'application/octet-stream',
      'content-length': body.length,
    });
    if (fault?.stallAfter !== undefined) {
      res.write(body.subarray(0, fault.stallAfter));
      stalled.add(res);
      res.on('close', () => {
        if (stalled.delete(res)) givenUp.push(path);
      });
      return;
    }
    res.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/`,
        requests,
        givenUp,
        breakFile: (path, fault) => faults.set(path, fault),
        mend: (path) => faults.delete(path),
        close: () => new Promise((done) => {
          const open = [...stalled];
          stalled.clear();
          for (const res of open) res.destroy();
          server.close(done);
          server.closeAllConnections?.();  // the browser's idle keep-alive connections
        }),
      });
    });
  });
}
