#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/<target>/ from the sample data, the NMEA
recordings, the simulator (when it is built) and a few hand-made cases.

    python3 fuzz/make_seeds.py [--sim build/bin/q470-sim]

Standard library only. The simulator's part is skipped when it is not there.
"""
import argparse
import os
import select
import subprocess
import time
import tty

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, 'fuzz', 'corpus')


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode('latin-1')
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def read(path):
    with open(os.path.join(ROOT, path), 'rb') as f:
        return f.read()


def simulator_output(sim, options):
    """Identity, probe and clock answers and about a second of blocks, as bytes."""
    p = subprocess.Popen([sim, '--period=100'] + options, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
    try:
        device = p.stdout.readline().strip()
        fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(fd)

        def command(text, wait):
            os.write(fd, text.encode())
            time.sleep(wait)
            out = b''
            while select.select([fd], [], [], 0.05)[0]:
                out += os.read(fd, 4096)
            return out

        answers = {c: command(c, 0.3) for c in ('#BM?IDNF*', '#BM?PRB*', '#BMSCLT 14.30.15*')}
        blocks = command('#BMSMBSv*', 0.6)
        command('#BM?MES*', 0.2)
        os.close(fd)
        return answers, blocks
    finally:
        p.terminate()
        p.wait()


def log_lines(blocks):
    """Blocks as the session log stores them: CR LF inside a block replaced by ';'."""
    lines = []
    for block in blocks.split(b'*\r\n'):
        if block.strip():
            lines.append(block.replace(b'\r\n', b';') + b'*;')
    return lines


RECORD = ('MES=0.38;0.18;0.10;0.08;V/m;3.98V;$GPRMC,090703.00,A,4541.2346,N,00940.1228,E,'
          '19.60,61.1,050320,,,A*6C;;-51;-7;577;23.3;39.7-->05/03/20 10:07:03*;\r\n')


def record(lat='4541.2346', lon='00940.1228', status='A', values='0.38;0.18;0.10;0.08'):
    return RECORD.replace('4541.2346', lat).replace('00940.1228', lon) \
        .replace(',A,', ',%s,' % status, 1).replace('0.38;0.18;0.10;0.08', values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--sim', default=os.path.join(ROOT, 'build', 'bin', 'q470-sim'))
    args = parser.parse_args()

    session = read('examples/survey-session.txt')
    dump = read('examples/survey-memory.bin')

    # Logged-data text.
    put('from_text', 'survey-session.txt', session)
    put('from_text', 'one-record.txt', 'PRB=EZ-4K-72:12/11/19;\r\n' + record())
    put('from_text', 'moving.txt', 'PRB=EZ-1K-73:x\r\n' + record(values='1.2;;;') +
        record(lat='4541.2400') + 'PAUSED;*;\r\n' + record(lat='4541.2500') +
        record(lat='4541.2600', lon='00940.2000'))
    put('from_text', 'stop-and-discard.txt', 'PRB=HZ-1K-71:\n' + record() * 3 +
        record(lat='0000.0000', lon='00000.0000') + '#BM PRB=HZ-1K-71:01/01/20;A/m*\r\n' +
        record(status='V') + record(lat='', lon='') + 'PAUSED;PAUSED;' + record(lat='4541.3'))
    put('from_text', 'no-extended-block.txt',
        'PRB=E:MES=1;2;3;4;uT;3.9V;$GPRMC,235959.99,A,8959.9999,S,17959.9999,W,0,,311299*00;\n')
    put('from_text', 'broken-rmc.txt', 'PRB=E:MES=1;2;3;4;V/m;3V;$GPRMC,12,A,45,N,9,E,,,05*;;')

    # Memory dumps.
    put('from_memory_dump', 'survey-memory.bin', dump)
    put('from_memory_dump', 'one-record.bin', dump[:1024 + 64])
    put('from_memory_dump', 'header-only.bin', dump[:1087])
    put('from_memory_dump', 'stop-and-pause.bin', dump[:1024] + dump[1024 + 64:1024 + 64 * 8])

    # The fix sentence and its numbers: every $GPRMC line of each recording.
    nmea = os.path.join(ROOT, 'tests', 'data', 'nmea')
    for name in sorted(os.listdir(nmea)):
        if not name.endswith('.nmea'):
            continue
        lines = [l for l in read(os.path.join('tests/data/nmea', name)).splitlines()
                 if l.startswith(b'$GPRMC') or l.startswith(b'$GNRMC')]
        if lines:
            put('rmc_numbers', name, b'\r\n'.join(lines[:12]) + b'\r\n')
    put('rmc_numbers', 'void.nmea', '$GPRMC,,V,,,,,,,,,,N*53\r\n')
    put('rmc_numbers', 'numbers.txt', '3.95V,-118,+.5,1e10,1e-45,3.4028235e38,2147483648,'
        '-2147483648,0.000000000001,00012,1.5e+3x,-0\n')

    # Identity and probe answers, clock echoes.
    put('probe_identification', 'identity.txt',
        '#BM IDN=Area Monitor;Tavrin-VQ,ZMR-Q470-00;FW 1.86 14/01/20;241Q0417*\r\n')
    put('probe_identification', 'probe.txt', '#BM PRB=EZ-4K-72:12/11/19;V/m:0.20:200.00*\r\n')
    put('probe_identification', 'probe-noise.txt', '\x01\x7f#BM PRB=EZ-1K-75:01/02/21;V/m*')
    put('probe_identification', 'probe-three-parts.txt', '#BM PRB=EZ-1K-71:01/02/21;V/m;x*')
    put('clock_echo', 'updated.txt', '14.12.24\n14.30.15\n#BM CLT=14.30.16;14.12.24*\r\n')
    put('clock_echo', 'behind.txt', '14.12.24\n14.30.15\n#BM CLT=14.30.14;14.12.24*\r\n')
    put('clock_echo', 'short.txt', '14.12.24\n14.30.15\n#BM CLT=14.30.16*\r\n')

    # Live blocks: a selector byte (the sample distance), then one block a line.
    live = [l for l in session.splitlines() if l.startswith(b'MES=') or l.startswith(b'PAUSED')]
    put('live_block', 'survey-blocks.txt', b'\x00' + b'\n'.join(live[:40]))
    put('live_block', 'battery.txt', '\x01' + '\n'.join(
        'MES=0.3;0.2;0.1;0.1;V/m;%sV;$GPRMC,0907%02d.00,A,4541.2,N,00940.1,E,%s,,050320,,,A*00;'
        % (v, i, k) for i, (v, k) in enumerate([('3.44', '30'), ('3.46', '5'), ('3.47', '0'),
                                                ('', '1'), ('x', '99'), ('3.45', '')])))
    put('live_block', 'gsa.txt', '\x02MES=1;2;3;4;V/m;4V;$GPRMC,1,A;$GPGSA,A,3*00;*;\n'
        'MES=0.123456789012345678901234567890;1;2;3;V/m;4V;$GPRMC,1,V*;')

    # Settings files as the program writes them, and by hand.
    put('settings_files', 'init.ini', '[General]\nSampleDistance=@Variant(\\0\\0\\0\\x87@\\xa0\\0\\0)\n'
        'userDefineSD=@Variant(\\0\\0\\0\\x87@\\xf0\\0\\0)\nwhichDistance=0\nCheckCode=3569\n')
    put('settings_files', 'limits.dat', '[General]\nProbeIndexType=4\nBandNumber=4\n'
        'WbLimit=@Variant(\\0\\0\\0\\x87\\x43H\\0\\0)\nE2Limit=12.5\nE3Limit=200\nE4Limit=1e3\n'
        'WbLimitU=V/m\nE2LimitU=V/m\nE3LimitU=V/m\nE4LimitU=V/m\nIsAlarmEnabled=true\n'
        'checkcode=3569\n')
    put('settings_files', 'foreign.ini', '[General]\nSampleDistance=9\nCheckCode=12\n')

    if os.path.exists(args.sim):
        for tag, options in (('plain', []), ('faults', ['--gsa', '--low-battery', '--void-fixes'])):
            answers, blocks = simulator_output(args.sim, options)
            lines = log_lines(blocks)[:6]
            put('live_block', 'sim-%s.txt' % tag, b'\x00' + b'\n'.join(lines))
            put('from_text', 'sim-%s.txt' % tag,
                answers['#BM?PRB*'] + b''.join(l + b'\r\n' for l in lines))
            put('probe_identification', 'sim-identity-%s.txt' % tag, answers['#BM?IDNF*'])
            put('probe_identification', 'sim-probe-%s.txt' % tag, answers['#BM?PRB*'])
            put('clock_echo', 'sim-%s.txt' % tag,
                b'05.03.20\n14.30.15\n' + answers['#BMSCLT 14.30.15*'])


if __name__ == '__main__':
    main()
