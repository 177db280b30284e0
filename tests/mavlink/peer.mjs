// A MAVLink peer for the tests, made of node-mavlink, an implementation of the protocol that is
// not the program's own: it decodes every datagram it gets and prints one line for each, and it
// can speak as a vehicle. One line a message, words of name=value:
//   msg=RC_CHANNELS_OVERRIDE seq=3 sys=255 comp=190 len=18 chan1Raw=1000 ... targetSystem=1 ...
//   crc=bad len=...    a message whose checksum does not hold, as the library checks it
//   unknown len=...    no MAVLink the library takes
//
//   node peer.mjs listen ADDRESS PORT [vehicle SYS/COMP/TYPE/AUTOPILOT] [speak-to ADDRESS:PORT]
//                        [version 1] [packed yes]
//     Listens on ADDRESS:PORT. With "vehicle", answers whoever speaks there with that vehicle's
//     heartbeat, at once and once a second; with "speak-to", sends its heartbeat there first,
//     five times a second, until someone speaks to it. "version 1" speaks MAVLink 1; "packed yes"
//     sends each heartbeat after a SYS_STATUS in the same datagram, as a router packs them. Ends
//     on SIGTERM.
//   node peer.mjs encode MESSAGE SYS/COMP SEQ FIELD=VALUE...
//     Prints the hex of one MAVLink 2 message (HEARTBEAT, RC_CHANNELS_OVERRIDE, MANUAL_CONTROL);
//     encode-v1 the same in MAVLink 1.
//   node peer.mjs check [key KEY-FILE] < HEX-LINES
//     Decodes each line's datagram, and encodes what it read again with the library, from the
//     same sender and with the same sequence number: the line, then "same" when the library's
//     bytes are the datagram's, else "differs=<the library's hex>". With "key" each line has the
//     signature words of listen's "key", and a signed message is made again signed with the
//     key, on its link and at its timestamp.
//   node peer.mjs encode-signed MESSAGE SYS/COMP SEQ KEY-FILE LINK TIMESTAMP FIELD=VALUE...
//     The same as encode, signed by the library with the key of the file's passphrase, its first
//     line (SHA-256 of it, as the library makes a key), on that link, at that signing time (10 us
//     units since 2015).
//
//   Signing, for listen: "key KEY-FILE" ends each line with "signature=good|bad|none", and for
//   a signed one its "timestamp=" and "link="; "signs KEY-FILE" makes the vehicle sign its
//   heartbeats with that key, at the signing time of the clock ("behind SECONDS" that much
//   earlier), rising; "takes-setup yes" makes it take the key of a SETUP_SIGNING it gets, as
//   ArduPilot does on its first link, and sign with it from then on; "repeat yes" sends each
//   heartbeat twice, the same bytes, as a replay would; "tcp yes" listens for one TCP
//   connection on the port instead, as a vehicle's first link, and speaks there.
import dgram from 'node:dgram';
import fs from 'node:fs';
import net from 'node:net';
import {
  MavLinkPacketSplitter, MavLinkPacketParser, MavLinkProtocolV1, MavLinkProtocolV2,
  MavLinkPacketSignature, minimal, common,
} from 'node-mavlink';

const REGISTRY = { ...minimal.REGISTRY, ...common.REGISTRY };
const CLASSES = {
  HEARTBEAT: minimal.Heartbeat,
  SETUP_SIGNING: common.SetupSigning,
  RC_CHANNELS_OVERRIDE: common.RcChannelsOverride,
  MANUAL_CONTROL: common.ManualControl,
};

// The key whose signatures the lines check (listen's "key"), or null.
let checkedKey = null;

// The key of a key file: the library's key of its first line, the passphrase.
function keyOf(path) {
  return MavLinkPacketSignature.key(fs.readFileSync(path, 'utf8').split(/\r?\n/)[0]);
}

// MAVLink's signing time now: 10 us units since 2015-01-01.
function signingTime() {
  return (Date.now() - MavLinkProtocolV2.SIGNATURE_START_TIME) * 100;
}

// The message serialized as signed, and signed by the library's own signature code.
function signed(sys, comp, msg, seq, key, link, timestamp) {
  const bytes = new MavLinkProtocolV2(sys, comp, MavLinkProtocolV2.IFLAG_SIGNED).serialize(msg, seq);
  const result = Buffer.concat([bytes, Buffer.alloc(MavLinkPacketSignature.SIGNATURE_LENGTH)]);
  const signature = new MavLinkPacketSignature(result);
  signature.linkId = link;
  signature.timestamp = timestamp;
  signature.signature = signature.calculate(key);
  return result;
}

function signatureWords(packet) {
  if (!checkedKey) return '';
  if (!packet.signature) return ' signature=none';
  const good = packet.signature.matches(checkedKey);
  return ` signature=${good ? 'good' : 'bad'} timestamp=${packet.signature.timestamp}`
    + ` link=${packet.signature.linkId}`;
}

function wordsOf(data) {
  return Object.keys(data)
    .filter((key) => typeof data[key] !== 'function')
    .map((key) => `${key}=${data[key]}`)
    .join(' ');
}

// Decodes one datagram as the library does, and calls back with its line.
function decode(buffer, said) {
  let lines = 0;
  const splitter = new MavLinkPacketSplitter({}, {
    onCrcError: () => { lines += 1; said(`crc=bad len=${buffer.length}`); },
  });
  const parser = new MavLinkPacketParser();
  splitter.pipe(parser);
  parser.on('data', (packet) => {
    lines += 1;
    const clazz = REGISTRY[packet.header.msgid];
    const head = `seq=${packet.header.seq} sys=${packet.header.sysid} comp=${packet.header.compid}`
      + ` len=${packet.header.payloadLength} v=${packet.protocol.name}`;
    if (!clazz) {
      said(`msg=${packet.header.msgid} ${head}${signatureWords(packet)}`);
      return;
    }
    const data = packet.protocol.data(packet.payload, clazz);
    said(`msg=${clazz.MSG_NAME} ${head} ${wordsOf(data)}${signatureWords(packet)}`, data, packet);
  });
  parser.on('end', () => { if (lines === 0) said(`unknown len=${buffer.length}`); });
  splitter.end(buffer);
}

function message(name, fields) {
  const msg = new CLASSES[name]();
  for (const [key, value] of Object.entries(fields)) {
    msg[key] = Number(value);
  }
  return msg;
}

function ids(text) {
  return text.split('/').map(Number);
}

// Reads standard input whole, then calls back with its lines.
function eachLine(then) {
  let text = '';
  process.stdin.setEncoding('utf8');
  process.stdin.on('data', (chunk) => { text += chunk; });
  process.stdin.on('end', () => then(text.split('\n').filter((line) => line.length > 0)));
}

const [command, ...rest] = process.argv.slice(2);
if (command === 'check') {
  if (rest[0] === 'key') checkedKey = keyOf(rest[1]);
  eachLine((lines) => {
    for (const hex of lines) {
      const buffer = Buffer.from(hex, 'hex');
      let packet = null;
      let crcBad = false;
      const splitter = new MavLinkPacketSplitter({}, { onCrcError: () => { crcBad = true; } });
      const parser = new MavLinkPacketParser();
      splitter.pipe(parser);
      parser.on('data', (got) => { packet = got; });
      splitter.write(buffer);  // a whole packet written at once is handed on before this returns
      if (crcBad || packet === null) {
        process.stdout.write(`${crcBad ? 'crc=bad' : 'unknown'} len=${buffer.length}\n`);
        continue;
      }
      const clazz = REGISTRY[packet.header.msgid];
      const data = packet.protocol.data(packet.payload, clazz);
      const { sysid, compid, seq } = packet.header;
      // A signed one is made again signed, with the checked key, on its link, at its time.
      const again = (packet.signature && checkedKey
        ? signed(sysid, compid, data, seq, checkedKey, packet.signature.linkId,
          packet.signature.timestamp)
        : new MavLinkProtocolV2(sysid, compid).serialize(data, seq)).toString('hex');
      process.stdout.write(`msg=${clazz.MSG_NAME} seq=${seq} sys=${sysid}`
        + ` comp=${compid} len=${packet.header.payloadLength} ${wordsOf(data)}`
        + `${signatureWords(packet)} ${again === hex ? 'same' : `differs=${again}`}\n`);
    }
  });
} else if (command === 'encode' || command === 'encode-v1') {
  const [name, from, seq, ...fields] = rest;
  const [sys, comp] = ids(from);
  const wanted = Object.fromEntries(fields.map((field) => field.split('=')));
  const Protocol = command === 'encode' ? MavLinkProtocolV2 : MavLinkProtocolV1;
  const bytes = new Protocol(sys, comp).serialize(message(name, wanted), Number(seq));
  process.stdout.write(`${bytes.toString('hex')}\n`);
} else if (command === 'encode-signed') {
  const [name, from, seq, keyFile, link, timestamp, ...fields] = rest;
  const [sys, comp] = ids(from);
  const wanted = Object.fromEntries(fields.map((field) => field.split('=')));
  const bytes = signed(sys, comp, message(name, wanted), Number(seq), keyOf(keyFile),
    Number(link), Number(timestamp));
  process.stdout.write(`${bytes.toString('hex')}\n`);
} else if (command === 'listen') {
  const [address, port, ...options] = rest;
  let vehicle = null;
  let speakTo = null;
  let Protocol = MavLinkProtocolV2;
  let packed = false;
  let signingKey = null;
  let takesSetup = false;
  let repeat = false;
  let behind = 0;
  let tcp = false;
  for (let i = 0; i < options.length; i += 2) {
    if (options[i] === 'vehicle') vehicle = options[i + 1].split('/').map(Number);
    if (options[i] === 'speak-to') speakTo = options[i + 1].split(':');
    if (options[i] === 'version' && options[i + 1] === '1') Protocol = MavLinkProtocolV1;
    if (options[i] === 'packed') packed = options[i + 1] === 'yes';
    if (options[i] === 'key') checkedKey = keyOf(options[i + 1]);
    if (options[i] === 'signs') signingKey = keyOf(options[i + 1]);
    if (options[i] === 'takes-setup') takesSetup = options[i + 1] === 'yes';
    if (options[i] === 'repeat') repeat = options[i + 1] === 'yes';
    if (options[i] === 'behind') behind = Number(options[i + 1]) * 100000;
    if (options[i] === 'tcp') tcp = options[i + 1] === 'yes';
  }
  let seq = 0;
  let lastSigned = 0;
  const heartbeat = () => {
    const [sys, comp, type, autopilot] = vehicle;
    const msg = message('HEARTBEAT', {
      type, autopilot, baseMode: 0, customMode: 0, systemStatus: 4, mavlinkVersion: 3,
    });
    if (signingKey) {
      lastSigned = Math.max(lastSigned + 1, signingTime() - behind);
      const beat = signed(sys, comp, msg, (seq++) & 0xFF, signingKey, 0, lastSigned);
      return repeat ? Buffer.concat([beat, beat]) : beat;
    }
    const protocol = new Protocol(sys, comp);
    const beat = protocol.serialize(msg, (seq++) & 0xFF);
    if (!packed) return beat;
    const status = new common.SysStatus();
    status.voltageBattery = 12000;
    return Buffer.concat([protocol.serialize(status, (seq++) & 0xFF), beat]);
  };
  const took = (data) => {
    if (takesSetup && data && data.secretKey && data.secretKey.length === 32) {
      signingKey = Buffer.from(data.secretKey);
      lastSigned = Math.max(lastSigned, Number(data.initialTimestamp));
      process.stdout.write('took the key\n');
    }
  };
  const lineOf = (from) => (line, data, packet) => {
    process.stdout.write(`${line} from=${from}\n`);
    if (packet && packet.header.msgid === 256) took(data);
  };
  let send = null;
  const answer = () => { if (vehicle && send) send(heartbeat()); };
  const timers = [setInterval(answer, 1000)];
  let close = () => {};
  if (tcp) {
    let open = null;
    const server = net.createServer((connection) => {
      open = connection;
      send = (bytes) => connection.write(bytes);
      connection.on('data', (buffer) => decode(buffer, lineOf('tcp')));
      connection.on('error', () => {});
      answer();
    });
    server.listen(Number(port), address, () => {
      process.stdout.write(`listening on ${address}:${port}\n`);
    });
    close = () => {
      server.close();
      if (open) open.destroy();
    };
  } else {
    const socket = dgram.createSocket('udp4');
    let peer = null;
    socket.on('message', (buffer, from) => {
      decode(buffer, lineOf(`${from.address}:${from.port}`));
      if (!peer) {
        peer = from;
        send = (bytes) => socket.send(bytes, peer.port, peer.address);
        answer();
      }
    });
    socket.bind(Number(port), address, () => {
      process.stdout.write(`listening on ${address}:${port}\n`);
    });
    if (speakTo && vehicle) {
      timers.push(setInterval(() => {
        if (!peer) socket.send(heartbeat(), Number(speakTo[1]), speakTo[0]);
      }, 200));
    }
    close = () => socket.close();
  }
  process.on('SIGTERM', () => {
    timers.forEach(clearInterval);
    close();
  });
} else {
  process.stderr.write('usage: node peer.mjs listen ADDRESS PORT [...] | encode MESSAGE ...\n');
  process.exit(2);
}
