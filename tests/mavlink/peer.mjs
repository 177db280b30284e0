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
//   node peer.mjs check < HEX-LINES
//     Decodes each line's datagram, and encodes what it read again with the library, from the
//     same sender and with the same sequence number: the line, then "same" when the library's
//     bytes are the datagram's, else "differs=<the library's hex>".
import dgram from 'node:dgram';
import {
  MavLinkPacketSplitter, MavLinkPacketParser, MavLinkProtocolV1, MavLinkProtocolV2, minimal, common,
} from 'node-mavlink';

const REGISTRY = { ...minimal.REGISTRY, ...common.REGISTRY };
const CLASSES = {
  HEARTBEAT: minimal.Heartbeat,
  RC_CHANNELS_OVERRIDE: common.RcChannelsOverride,
  MANUAL_CONTROL: common.ManualControl,
};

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
      said(`msg=${packet.header.msgid} ${head}`);
      return;
    }
    const data = packet.protocol.data(packet.payload, clazz);
    said(`msg=${clazz.MSG_NAME} ${head} ${wordsOf(data)}`);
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
      const again = new MavLinkProtocolV2(packet.header.sysid, packet.header.compid)
        .serialize(data, packet.header.seq).toString('hex');
      process.stdout.write(`msg=${clazz.MSG_NAME} seq=${packet.header.seq} sys=${packet.header.sysid}`
        + ` comp=${packet.header.compid} len=${packet.header.payloadLength} ${wordsOf(data)}`
        + ` ${again === hex ? 'same' : `differs=${again}`}\n`);
    }
  });
} else if (command === 'encode' || command === 'encode-v1') {
  const [name, from, seq, ...fields] = rest;
  const [sys, comp] = ids(from);
  const wanted = Object.fromEntries(fields.map((field) => field.split('=')));
  const Protocol = command === 'encode' ? MavLinkProtocolV2 : MavLinkProtocolV1;
  const bytes = new Protocol(sys, comp).serialize(message(name, wanted), Number(seq));
  process.stdout.write(`${bytes.toString('hex')}\n`);
} else if (command === 'listen') {
  const [address, port, ...options] = rest;
  let vehicle = null;
  let speakTo = null;
  let Protocol = MavLinkProtocolV2;
  let packed = false;
  for (let i = 0; i < options.length; i += 2) {
    if (options[i] === 'vehicle') vehicle = options[i + 1].split('/').map(Number);
    if (options[i] === 'speak-to') speakTo = options[i + 1].split(':');
    if (options[i] === 'version' && options[i + 1] === '1') Protocol = MavLinkProtocolV1;
    if (options[i] === 'packed') packed = options[i + 1] === 'yes';
  }
  const socket = dgram.createSocket('udp4');
  let seq = 0;
  let peer = null;
  const heartbeat = () => {
    const [sys, comp, type, autopilot] = vehicle;
    const msg = message('HEARTBEAT', {
      type, autopilot, baseMode: 0, customMode: 0, systemStatus: 4, mavlinkVersion: 3,
    });
    const protocol = new Protocol(sys, comp);
    const beat = protocol.serialize(msg, (seq++) & 0xFF);
    if (!packed) return beat;
    const status = new common.SysStatus();
    status.voltageBattery = 12000;
    return Buffer.concat([protocol.serialize(status, (seq++) & 0xFF), beat]);
  };
  const answer = () => {
    if (vehicle && peer) socket.send(heartbeat(), peer.port, peer.address);
  };
  socket.on('message', (buffer, from) => {
    decode(buffer, (line) => process.stdout.write(`${line} from=${from.address}:${from.port}\n`));
    if (!peer) {
      peer = from;
      answer();
    }
  });
  socket.bind(Number(port), address, () => {
    process.stdout.write(`listening on ${address}:${port}\n`);
  });
  const timers = [setInterval(answer, 1000)];
  if (speakTo && vehicle) {
    timers.push(setInterval(() => {
      if (!peer) socket.send(heartbeat(), Number(speakTo[1]), speakTo[0]);
    }, 200));
  }
  process.on('SIGTERM', () => {
    timers.forEach(clearInterval);
    socket.close();
  });
} else {
  process.stderr.write('usage: node peer.mjs listen ADDRESS PORT [...] | encode MESSAGE ...\n');
  process.exit(2);
}
