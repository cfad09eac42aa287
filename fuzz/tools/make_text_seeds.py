# Writes the text and binary seeds of the fuzz corpora (spin messages, settings and tables,
# registry files, feed bodies, bitmaps). Run from the repository root; the files are kept in
# fuzz/corpus/.
import struct, os
C='fuzz/corpus'
def w(p, b):
    open(os.path.join(C,p),'wb').write(b)
def bmp(wd, ht, bpp, topdown):
    row = ((wd*bpp//8)+3)//4*4
    rows=[]
    for y in range(ht):
        r=b''
        for x in range(wd):
            r+=bytes(((x*40+y*70)&255,(x*90)&255,(y*120)&255))+(b'\0' if bpp==32 else b'')
        rows.append(r.ljust(row,b'\0'))
    pix=b''.join(rows)
    info = struct.pack('<IiiHHIIiiII',40,wd,-ht if topdown else ht,1,bpp,0,len(pix),2835,2835,0,0)
    head = b'BM'+struct.pack('<IHHI',14+40+len(pix),0,0,54)
    return head+info+pix
w('bmp/bgr0_80x2.bmp', bmp(80,2,32,False))
w('bmp/bgr_topdown.bmp', bmp(3,3,24,True))
w('bmp/bgr_3x3.bmp', bmp(3,3,24,False))
for name,b in [('spin','17'),('zero','0'),('double_zero','00'),('undo','undo'),('not_a_spin','37'),('word','abc'),
               ('with_line_break','5\r\n'),('zero_byte_inside','5\0junk'),('limit_99','a'*99),('over_limit','b'*120),('leading_zero','05'),('upper','UNDO')]:
    w('spin_message/'+name, b.encode())
seq=b''
for m in [b'17',b'0',b'00',b'undo',b'36',b'undo',b'undo',b'undo',b'5\0',b'',b'x'*130]:
    seq+=bytes([len(m)])+m
w('spin_message/sequence', seq)
crlf=lambda lines: ''.join(l+'\r\n' for l in lines).encode()
settings=[str(100+i) for i in range(37)]+['625','215','0','0','2','5','5','5','50','0123456789abcdef0123456789abcdef','','539','228']
casino=lambda t: [str(1000*t+n) for n in range(37)]+['280','380']
w('settings/shipped_settings', b'\0'+crlf(settings))
for t in range(1,5): w('settings/shipped_casi%d'%t, bytes([t])+crlf(casino(t)))
w('settings/settings_45_lines', b'\0'+crlf(settings[:45]))
w('settings/settings_lf', b'\0'+'\n'.join(settings).encode())
w('settings/settings_no_final_break', b'\0'+crlf(settings)[:-2])
p=list(settings); p[42:46]=['abc','-1','2147483647','0']; w('settings/odd_parameters', b'\0'+crlf(p))
p=list(settings); p[42:46]=['','','','']; w('settings/empty_parameters', b'\0'+crlf(p))
c=casino(2); c[37:39]=['2147483647','-2147483648']; w('settings/offsets_at_the_ends', bytes([2])+crlf(c))
c=casino(3); c[5]='x'; w('settings/table_with_word', bytes([3])+crlf(c))
w('settings/table_short', bytes([4])+crlf(casino(4)[:10]))
w('settings/empty_settings', b'\0')
w('settings/cr_only', b'\x01'+'\r'.join(casino(1)).encode())
H='Windows Registry Editor Version 5.00\r\n\r\n'
K='[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\r\n'
w('registry/string', (H+K+'"ProgramFilesDir"="C:\\\\Program Files"\r\n').encode())
w('registry/expand', (H+K+'"ProgramFilesDir"=hex(2):2f,00,6f,00,70,00,74,00,00,00\r\n').encode())
w('registry/dword', (H+K+'"ProgramFilesDir"=dword:00000001\r\n').encode())
w('registry/regedit4_bom', ('\ufeffREGEDIT4\n\n'+K+'@="default"\n"Other"=hex:01,02,\\\n  03,04\n[-HKEY_CURRENT_USER\\Gone]\n"x"=-\n').encode('utf-8'))
w('registry/escapes', (H+'[HKEY_CURRENT_USER\\Software\\Brindlemoor]\r\n"Quote \\"it\\""="back\\\\slash \\"q\\""\r\n"Bin"=hex(7):41,00,00,00,00,00\r\n; a comment\r\n').encode())
w('registry/not_a_registry', b'hello\r\n')
w('registry/blank', b'  \r\n\r\n')
def feed(fail, compact, bodies):
    b=bytes([fail, compact])
    for x in bodies: b+=struct.pack('<H',len(x))+x
    return b
base=[b'1',b'Varnel',b'Tresmond',b'Fallowin',b'Corbelle',b'1',b'2',b'5',b'7']
for m in [b'0',b'1',b'2',b'3']:
    w('feed/mode_'+m.decode(), feed(9,0,[m]+base[1:]))
    w('feed/mode_%s_compact'%m.decode(), feed(9,1,[m]+base[1:]))
w('feed/mode_with_line_break', feed(9,0,[b'1\r\n']+base[1:]))
w('feed/mode_lf_inside', feed(9,1,[b'3\nx\ry']+base[1:]))
w('feed/odd_selectors', feed(9,0,[b'3']+base[1:5]+[b'8',b'',b'77',b'\x00']))
for f in range(9): w('feed/fails_at_%d'%f, feed(f+10*(f%3),0,[b'2']+base[1:]))
