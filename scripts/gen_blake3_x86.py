#!/usr/bin/env python3
"""Writes primitives/src/blake3_x86.S: the BLAKE3 compression for one chain on x86-64.

One compression is a chain of dependent steps, so it runs at the speed of the
longest path through it: scalar registers (one cycle per step) beat vector ones.
The sixteen state words need sixteen registers and x86-64 has fifteen to spare,
so one word at a time waits in a stack slot: when a word is needed that is not in
a register, the word whose next use is furthest away goes to its slot. The CPU
forwards such a store to the load that follows it, so a swap costs two memory
operations and no time on the chain. The message is copied to the stack, where
its words are read as memory operands; each G adds its message word before the
word it waits for, which keeps that add off the chain.

Program order: in each half round the four G functions go step by step, two of
them one step behind the other two (the out-of-order core reorders the steps
anyway; this order measured best, by a little, of those tried).

The half-block form (the 32-byte word hash) copies its eight message words one at
a time and leaves out the adds of the eight zero ones.

Usage: scripts/gen_blake3_x86.py > primitives/src/blake3_x86.S
"""

SCHEDULE = [
    [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15],
    [2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8],
    [3, 4, 10, 12, 13, 2, 7, 14, 6, 5, 9, 0, 11, 15, 8, 1],
    [10, 7, 12, 9, 14, 3, 13, 15, 4, 0, 11, 2, 5, 8, 1, 6],
    [12, 13, 9, 11, 15, 10, 14, 8, 7, 2, 5, 3, 0, 1, 6, 4],
    [9, 14, 11, 5, 8, 12, 15, 1, 13, 3, 0, 10, 2, 6, 4, 7],
    [11, 15, 5, 0, 1, 9, 8, 6, 14, 10, 2, 12, 3, 4, 7, 13],
]
IV = [0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A]
REGS = ['eax', 'ebx', 'ecx', 'edx', 'esi', 'edi', 'ebp',
        'r8d', 'r9d', 'r10d', 'r11d', 'r12d', 'r13d', 'r14d', 'r15d']
SAVED = ['rbx', 'rbp', 'r12', 'r13', 'r14', 'r15']

# Stack frame.
MSG = 0        # message copy, 64 bytes
SPILL = 64     # word w's slot at SPILL + 4w
CV_PTR = 128
BLOCK_PTR = 136
LEFT = 144     # blocks still to run, this one included
COUNTER = 152
LEN = 160      # block length
FLAGS = 164
FRAME = 168    # keeps %rsp 16-byte aligned after six pushes


def q(r):
    """64-bit name of a 32-bit register."""
    return {'eax': 'rax', 'ebx': 'rbx', 'ecx': 'rcx', 'edx': 'rdx', 'esi': 'rsi', 'edi': 'rdi',
            'ebp': 'rbp'}.get(r, r[:-1])


def g_steps(a, b, c, d, mx, my):
    return [
        ('addm', a, mx), ('add', a, b), ('xor', d, a), ('ror', d, 16), ('add', c, d), ('xor', b, c),
        ('ror', b, 12), ('addm', a, my), ('add', a, b), ('xor', d, a), ('ror', d, 8), ('add', c, d),
        ('xor', b, c), ('ror', b, 7),
    ]


def round_ops():
    """All steps of the seven rounds in program order, each half round as a group."""
    ops = []
    for r in range(7):
        s = SCHEDULE[r]
        for half in range(2):
            if half == 0:
                quads = [(0, 4, 8, 12), (1, 5, 9, 13), (2, 6, 10, 14), (3, 7, 11, 15)]
                lead, lag = (0, 1), (2, 3)
            else:
                quads = [(0, 5, 10, 15), (1, 6, 11, 12), (2, 7, 8, 13), (3, 4, 9, 14)]
                # The pairs whose inputs come from the leading and lagging pairs above.
                lead, lag = (0, 3), (1, 2)
            gs = [g_steps(*quads[k], s[8 * half + 2 * k], s[8 * half + 2 * k + 1]) for k in range(4)]
            for k in range(15):
                group = [gs[j][k] for j in lead if k < 14] + [gs[j][k - 1] for j in lag if k >= 1]
                ops.append(group)
    return ops


def words_of(op):
    return [op[1]] if op[0] in ('addm', 'ror') else [op[1], op[2]]


def body(half):
    """The instructions of one block, from the state set up to the chaining value in registers;
    with `half`, message words 8 to 15 are zero and not added.

    Returns (lines, start, end): the register of each word before the rounds (one word,
    start[w] None, in its slot) and the register of each chaining value word after."""
    groups = [[op for op in grp if not (half and op[0] == 'addm' and op[2] >= 8)] for grp in round_ops()]
    flat = [op for grp in groups for op in grp]
    uses = {w: [] for w in range(16)}
    for i, op in enumerate(flat):
        for w in words_of(op):
            uses[w].append(i)
    n = len(flat)
    for w in range(16):
        uses[w].append(n + w % 8)  # the feed-forward

    def next_use(w, i):
        return next((p for p in uses[w] if p >= i), 1 << 30)

    # The word in its slot at the start: the one used last among those set up per block.
    spilled = max(range(8, 16), key=lambda w: next_use(w, 0))
    start = {}
    pool = list(REGS)
    for w in range(16):
        if w != spilled:
            start[w] = pool.pop(0)
    start[spilled] = None
    reg_of = {w: r for w, r in start.items() if r is not None}
    lines = []
    done = set()  # chaining value words, final

    def ensure(needed, i):
        out = []
        for w in needed:
            if w in reg_of:
                continue
            free = [r for r in REGS if r not in reg_of.values()]
            if free:
                r = free[0]
            else:
                victim = max((x for x in reg_of if x not in needed and x not in done), key=lambda x: next_use(x, i))
                r = reg_of.pop(victim)
                out.append(f'mov %{r}, {SPILL + 4 * victim}(%rsp)')
            out.append(f'mov {SPILL + 4 * w}(%rsp), %{r}')
            reg_of[w] = r
        return out

    i = 0
    for grp in groups:
        line = []
        for op in grp:
            spill = ensure(words_of(op), i)
            if spill:
                if line:
                    lines.append(line)
                lines.append(spill)
                line = []
            kind = op[0]
            if kind == 'addm':
                line.append(f'add {MSG + 4 * op[2]}(%rsp), %{reg_of[op[1]]}')
            elif kind == 'ror':
                line.append(f'ROTR {op[2]}, %{reg_of[op[1]]}')
            else:
                line.append(f'{kind} %{reg_of[op[2]]}, %{reg_of[op[1]]}')
            i += 1
        if line:
            lines.append(line)
    # Feed-forward: word w of the chaining value is v[w] ^ v[w + 8], left in v[w]'s register.
    ff = []
    for w in range(8):
        spill = ensure([w, w + 8], n + w)
        if spill:
            if ff:
                lines.append(ff)
            lines.append(spill)
            ff = []
        ff.append(f'xor %{reg_of[w + 8]}, %{reg_of[w]}')
        reg_of.pop(w + 8)
        done.add(w)
    if ff:
        lines.append(ff)
    end = {w: reg_of[w] for w in range(8)}
    return lines, start, end


def emit():
    out = []
    e = out.append
    e('// BLAKE3 compression for one chain at a time in scalar registers, x86-64 SysV.')
    e('// Generated by scripts/gen_blake3_x86.py (which explains the layout); edit that instead.')
    e('//')
    e('// void primitives_blake3_compress_<v>(uint32_t cv[8], const uint8_t block[64],')
    e('//                                     uint8_t block_len, uint64_t counter, uint8_t flags);')
    e('//   one compression in place, as blake3_compress_in_place_portable.')
    e('// void primitives_blake3_blocks_<v>(uint32_t cv[8], const uint8_t* blocks, size_t n,')
    e('//                                   uint64_t counter, uint8_t flags);')
    e('//   n >= 1 whole blocks of one chunk in a row, the chaining value kept in registers;')
    e('//   the first block with `flags`, the rest without the chunk-start flag (1).')
    e('// void primitives_blake3_compress_half_<v>(uint32_t cv[8], const uint8_t words[32],')
    e('//                                          uint8_t flags);')
    e('//   one compression in place of a block of 32 bytes (`words`, then zeros, block_len 32)')
    e('//   at counter 0, reading `words` a word at a time.')
    e('// <v> is rorx (needs BMI2) or ror. No calls, no red zone; callee-saved registers are kept')
    e('// and %xmm0 is clobbered.')
    e('')
    e('.macro ROTR n, r')
    e('.if ROTR_BMI2')
    e('\trorx $\\n, \\r, \\r')
    e('.else')
    e('\tror $\\n, \\r')
    e('.endif')
    e('.endm')
    e('')
    function_macro(e, False)
    e('')
    function_macro(e, True)
    e('')
    e('\t.text')
    e('\t.set ROTR_BMI2, 1')
    e('\tBLAKE3_X86 rorx')
    e('\tBLAKE3_X86_HALF rorx')
    e('\t.set ROTR_BMI2, 0')
    e('\tBLAKE3_X86 ror')
    e('\tBLAKE3_X86_HALF ror')
    e('\t.section .note.GNU-stack,"",@progbits')
    print('\n'.join(out))


def function_macro(e, half):
    lines, start, end = body(half)
    if half:
        e('.macro BLAKE3_X86_HALF name')
        e('\t.p2align 5')
        e('\t.globl primitives_blake3_compress_half_\\name')
        e('\t.type primitives_blake3_compress_half_\\name, @function')
        e('primitives_blake3_compress_half_\\name:')
        e('\t.cfi_startproc')
        e('\tmovzbl %dl, %r8d')
        e('\txor %ecx, %ecx')
        e('\tmovl $32, %eax')
        e('\tmovl $1, %edx')
        emit_function(e, lines, start, end, half)
        e('\t.size primitives_blake3_compress_half_\\name, .-primitives_blake3_compress_half_\\name')
        e('.endm')
        return
    e('.macro BLAKE3_X86 name')
    e('\t.p2align 5')
    e('\t.globl primitives_blake3_blocks_\\name')
    e('\t.type primitives_blake3_blocks_\\name, @function')
    e('primitives_blake3_blocks_\\name:')
    e('\t.cfi_startproc')
    e('\tmovl $64, %eax')
    e('\tjmp 1f')
    e('\t.p2align 5')
    e('\t.globl primitives_blake3_compress_\\name')
    e('\t.type primitives_blake3_compress_\\name, @function')
    e('primitives_blake3_compress_\\name:')
    e('\tmovzbl %dl, %eax')
    e('\tmovl $1, %edx')
    e('1:')
    emit_function(e, lines, start, end, half)
    e('\t.size primitives_blake3_blocks_\\name, .-primitives_blake3_blocks_\\name')
    e('\t.size primitives_blake3_compress_\\name, .-primitives_blake3_compress_\\name')
    e('.endm')


def emit_function(e, lines, start, end, half):
    """From the arguments in the registers of the blocks entry (plus %eax: block_len) to ret."""
    for r in SAVED:
        e(f'\tpush %{r}; .cfi_adjust_cfa_offset 8; .cfi_rel_offset %{r}, 0')
    e(f'\tsub ${FRAME}, %rsp; .cfi_adjust_cfa_offset {FRAME}')
    e(f'\tmov %rdi, {CV_PTR}(%rsp)')
    e(f'\tmov %rsi, {BLOCK_PTR}(%rsp)')
    e(f'\tmov %rdx, {LEFT}(%rsp)')
    e(f'\tmov %rcx, {COUNTER}(%rsp)')
    e(f'\tmov %eax, {LEN}(%rsp)')
    e('\tmovzbl %r8b, %r8d')
    e(f'\tmov %r8d, {FLAGS}(%rsp)')
    # The chaining value into its registers; %rdi last, it holds the pointer.
    cv_order = sorted(range(8), key=lambda w: start[w] == 'edi')
    for w in cv_order:
        e(f'\tmov {4 * w}(%rdi), %{start[w]}')
    e('2:')
    # Registers free until the per-block words are set: the message copy's.
    free = [start[w] for w in range(8, 16) if start[w] is not None]
    ptr, tmps = q(free[0]), [q(r) for r in free[1:]]
    e(f'\tmov {BLOCK_PTR}(%rsp), %{ptr}')
    if half:
        for k in range(8):
            t = free[1 + k % len(tmps)]
            e(f'\tmov {4 * k}(%{ptr}), %{t}; mov %{t}, {MSG + 4 * k}(%rsp)')
    else:
        for k in range(8):
            t = tmps[k % len(tmps)]
            e(f'\tmov {8 * k}(%{ptr}), %{t}; mov %{t}, {MSG + 8 * k}(%rsp)')
    # The word that starts in its slot first, through a register set after it.
    for w in sorted(range(8, 16), key=lambda w: start[w] is not None):
        dst = start[w]
        if w < 12:
            src = f'${IV[w - 8]:#x}'
        elif w == 12:
            src = f'{COUNTER}(%rsp)'
        elif w == 13:
            src = f'{COUNTER + 4}(%rsp)'
        elif w == 14:
            src = f'{LEN}(%rsp)'
        else:
            src = f'{FLAGS}(%rsp)'
        if dst is None:
            if w < 12:
                e(f'\tmovl {src}, {SPILL + 4 * w}(%rsp)')
            else:
                e(f'\tmov {src}, %{free[0]}; mov %{free[0]}, {SPILL + 4 * w}(%rsp)')
        else:
            e(f'\tmov {src}, %{dst}')
    if not half:
        e(f'\tandl $-2, {FLAGS}(%rsp)')
        e(f'\taddq $64, {BLOCK_PTR}(%rsp)')
    for line in lines:
        e('\t' + '; '.join(line))
    if half:
        emit_return(e, end)
        return
    e(f'\tdecq {LEFT}(%rsp)')
    e('\tjz 3f')
    # Next block: the chaining value back to the registers it starts in.
    moves = {end[w]: start[w] for w in range(8) if end[w] != start[w]}
    spare = [r for r in REGS if r not in end.values()]
    while moves:
        ready = [s for s, d in moves.items() if d not in moves]
        if ready:
            s = ready[0]
            e(f'\tmov %{s}, %{moves.pop(s)}')
        else:  # a cycle: break it through a spare register
            s = next(iter(moves))
            e(f'\tmov %{s}, %{spare[0]}')
            moves[spare[0]] = moves.pop(s)
    e('\tjmp 2b')
    e('3:')
    emit_return(e, end)


def emit_return(e, end):
    out_ptr = q(next(r for r in REGS if r not in end.values()))
    e(f'\tmov {CV_PTR}(%rsp), %{out_ptr}')
    e('\t' + '; '.join(f'mov %{end[w]}, {4 * w}(%{out_ptr})' for w in range(8)))
    # The message and state words left in the frame are cleared: keyed and derived
    # modes hash secrets.
    e('\tpxor %xmm0, %xmm0')
    e('\t' + '; '.join(f'movaps %xmm0, {k}(%rsp)' for k in range(0, CV_PTR, 16)))
    e(f'\tadd ${FRAME}, %rsp; .cfi_adjust_cfa_offset -{FRAME}')
    for r in reversed(SAVED):
        e(f'\tpop %{r}; .cfi_adjust_cfa_offset -8; .cfi_restore %{r}')
    e('\tret')
    e('\t.cfi_endproc')


if __name__ == '__main__':
    emit()
