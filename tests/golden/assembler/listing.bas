REM Listings: the address, the bytes from column 9 (continued on new lines
REM at column 9), the label at column 30 and the text at column 40, with
REM keywords spelt out. Offset assembly keeps the addresses fixed: the
REM bytes go to O% and are read back from there.
DIM code% 200
O%=code%
P%=&40000000
[OPT 7
.start MOV EAX,[EBX+ECX*4+&12345678] ; a long one
NOT EAX : AND EAX,&FF \ keywords
.a_rather_long_label_name NOP
.next
DB "A;B"
DB "line ""one""":DD &12345678
MOV DWORD [EBX+1000],&12345678
mov eax, ebx
WAIT:CALL start
]
PRINT ~start, ~next, ~P%, O%-code%
PRINT ~?code%, ~?(code%+1), ~?(code%+O%-code%-1)
REM OPT 0 lists nothing
[OPT 4
.quiet NOP
]
PRINT ~quiet, ~P%
