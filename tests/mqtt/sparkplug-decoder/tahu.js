// The cell's Sparkplug B messages read by a decoder nobody here wrote: Eclipse Tahu's JavaScript
// payload library (npm sparkplug-payload), as a Node.js plant system would read them.
//
//   node tahu.js decode DIR     DIR/messages.json lists the messages heard, in order, as
//                               [{"file", "topic", "qos", "retained"}] with each payload in
//                               DIR/FILE; prints them as a JSON array, each with "payload" as the
//                               library decodes it (64-bit numbers as numbers)
//   node tahu.js rebirth FILE   writes to FILE the NCMD a host sends for a rebirth, encoded by
//                               the library: Node Control/Rebirth = true
'use strict';
const fs = require('fs');
const path = require('path');
const sparkplug = require('sparkplug-payload').get('spBv1.0');

// The library hands 64-bit fields (timestamps, seq, aliases, Int64 values) over as Long objects;
// every value the cell sends fits into a double exactly.
function plain(value) {
  if (value === null || typeof value !== 'object') return value;
  if (typeof value.toNumber === 'function' && 'low' in value && 'high' in value) return value.toNumber();
  if (Array.isArray(value)) return value.map(plain);
  if (value instanceof Uint8Array) return Array.from(value);
  const out = {};
  for (const [k, v] of Object.entries(value)) out[k] = plain(v);
  return out;
}

function decode(dir) {
  const heard = JSON.parse(fs.readFileSync(path.join(dir, 'messages.json'), 'utf8'));
  return heard.map((m) => ({
    topic: m.topic,
    qos: m.qos,
    retained: m.retained,
    payload: plain(sparkplug.decodePayload(fs.readFileSync(path.join(dir, m.file)))),
  }));
}

function rebirth(file) {
  const payload = {
    timestamp: Date.now(),
    metrics: [{ name: 'Node Control/Rebirth', type: 'Boolean', value: true }],
  };
  fs.writeFileSync(file, sparkplug.encodePayload(payload));
}

const [verb, where] = process.argv.slice(2);
if (verb === 'decode' && where) {
  process.stdout.write(JSON.stringify(decode(where)) + '\n');
} else if (verb === 'rebirth' && where) {
  rebirth(where);
} else {
  process.stderr.write('usage: node tahu.js decode DIR | rebirth FILE\n');
  process.exit(2);
}
