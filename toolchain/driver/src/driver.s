; Tambrel's sound driver: plays the byte-code that the NSF builder appends at
; song_header (see ../README.md for the layout and the byte-code).
;
; Channel slots are X = 0, 4, 8, 12, 16 for pulse 1, pulse 2, triangle, noise
; and DPCM: X is then also the offset of the channel's registers from $4000.
; Per-channel variables live in 20-byte blocks of five 4-byte records, so a
; slot's stream and envelope pointers work with (zp,x) addressing.
;
; Frame counts are kept in "count form": low byte n mod 256 (0 standing for
; 256) and high byte (n - 1) div 256, so that a frame costs one DEC and a
; branch. The byte-code gives lengths and gates in that form already.

.export init, play, code_start, code_end, song_header, banks_per_song, chroma_lo, chroma_hi

SLOT_TRIANGLE = 8
SLOT_NOISE    = 12
SLOT_DPCM     = 16

; flags
ENDED     = $80    ; the track is over: the slot is skipped
SOUNDING  = $40    ; a note is sounding (never on DPCM)
GATED     = $20    ; ... and its gate closes before the event's end
LATE_NEXT = $10    ; the next event starts a frame late in this pass
LATE      = $08    ; the event started a frame late in this pass
FRACTIONAL = $04   ; the loop's pass is no whole number of frames
FULL      = $02    ; notes sound for their whole length, gate_length unused
SLUR      = $01    ; the next note comes without a new attack

; Song header: per-slot records of four bytes, indexed by X.
HDR_STREAM = 0     ; first byte of the track, 0 for a silent track
HDR_LOOP   = 2     ; where a pass after the first starts, 0 for no loop
HDR_STEP   = 20    ; fractional part of the pass length, over HDR_DENOM (32 bits)
HDR_DENOM  = 40    ; 32 bits
HDR_ACCUM  = 60    ; the accumulator's start value, less the denominator (32 bits)
HDR_TABLES = 80    ; thirteen table pointers; the first two copied to pitch_lo_ptr
HDR_BANK   = 106   ; bank of the track's first byte, 0: none (bank-free)
HDR_SLOT   = 107   ; the 4 KB slot (0-7) that the track's banks are mapped in
HDR_SLOT_START = 108 ; that slot's first address, high byte
HDR_SIZE   = 125
; The instrument table follows the header: eight bytes an instrument, the
; duty envelope (high byte 0: none), the tone, the envelope (high byte 0:
; the constant volume in the low byte), the pitch envelope (high byte 0:
; none), one unused.
INSTRUMENTS = song_header + HDR_SIZE

.segment "ZEROPAGE"
block_a:      .res 20
stream        = block_a        ; the next byte of the track
env           = block_a + 2    ; running envelope; high byte 0: constant volume
block_b:      .res 20
next_env      = block_b        ; envelope the next attack starts; high byte 0: none
counter       = block_b + 2    ; frames left of the event, count form
block_c:      .res 20
gate          = block_c        ; frames left of sound, count form
length        = block_c + 2    ; frames of the following events, count form
block_d:      .res 20
gate_length   = block_d        ; sounding frames of the following notes, count form
vib_quarter   = block_d + 2    ; frames of a quarter of the vibrato's swing; 0: none (never on noise)
vib_delay     = block_d + 3    ; frames a note holds its pitch before it swings
block_e:      .res 20
flags         = block_e        ; ENDED, SOUNDING...
volume        = block_e + 1    ; constant volume
tone          = block_e + 2    ; pulse: duty bits and $30; noise: mode bit
level         = block_e + 3    ; the level last written
block_f:      .res 20
timer_high    = block_f        ; timer high byte last written, $FF: none
noise_period  = timer_high + SLOT_NOISE ; the noise's period index last written
vib_wait      = block_f + 1    ; frames of the delay left
vib_count     = block_f + 2    ; frames left before the swing turns
vib_pos_lo    = block_f + 3    ; the swing's offset, timer steps in 8.8 (+ 1/2, to round)
block_g:      .res 20
accum         = block_g        ; the loop's phase less its denominator, 32 bits
; Fields that the DPCM voice never uses: blocks of four records, to X = 12.
block_h:      .res 16
penv          = block_h        ; running pitch envelope; high byte 0: none
next_penv     = block_h + 2    ; pitch envelope the next attack starts; high byte 0: none
block_i:      .res 16
base_lo       = block_i        ; the note's timer, or noise period index
base_hi       = block_i + 1
loop_count    = block_i + 2    ; passes left of the repeat being played (every voice:
                               ; the DPCM's is block_j + 2)
return_lo     = block_i + 3    ; where a body returns to (the DPCM voice calls none)
block_j:      .res 16
tenv          = block_j        ; running duty envelope; high byte 0: none
return_hi     = block_j + 3
block_k:      .res 16
next_tenv     = block_k        ; duty envelope the next attack starts; high byte 0: none
vib_pos_hi    = block_k + 2
vib_step_lo   = block_k + 3    ; timer steps the swing moves a frame, 8.8, signed
block_n:      .res 16
arp           = block_n        ; running arpeggio; high byte 0: none (never on noise)
arp_note      = block_n + 2    ; the note's number for the arpeggio (pulse notes)
slide_count   = block_n + 3    ; frames of the slide left; 0: none (never on noise)
; Fields of the three tone voices only (X = 0, 4, 8).
block_l:      .res 12
vib_step_hi   = block_l
next_arp      = block_l + 1    ; arpeggio the next attack starts; high byte 0: none
arp_fix       = block_l + 3    ; the note's timer less the arpeggio table's (detune)
block_m:      .res 12
slide         = block_m        ; the slide's offset from the note, timer steps in 12.4, + 1/2
slide_step    = block_m + 2    ; what it moves a frame, 12.4
pitch_lo_ptr: .res 2
pitch_hi_ptr: .res 2
table_ptr:    .res 2           ; the other tables, through table_lookup
jump          = table_ptr      ; a command's address: never needed at once with it
temp:         .res 3

; The tables other than the pitch table are read only at commands: their
; pointers stay in the header, so that the zero page has room.
TABLE_ENV_LO  = 2
TABLE_ENV_HI  = 3
TABLE_SMP_ADDR = 4
TABLE_SMP_LEN = 5
TABLE_SMP_RATE = 6
TABLE_PENV_LO = 7
TABLE_PENV_HI = 8
TABLE_TENV_LO = 9
TABLE_TENV_HI = 10
TABLE_ARP_LO  = 11
TABLE_ARP_HI  = 12
CHROMA_NOTES  = 128

; A = entry Y of header table number `table`; keeps X and Y.
.macro table_lookup table
        lda song_header+HDR_TABLES+2*table
        sta table_ptr
        lda song_header+HDR_TABLES+2*table+1
        sta table_ptr+1
        lda (table_ptr),y
.endmacro

.macro read_stream
        .local done
        lda (stream,x)
        inc stream,x
        bne done
        inc stream+1,x
done:
.endmacro

; A = a bank of slot X's track: mapped in the track's slot. Uses Y.
.macro map_track_bank
        ldy song_header+HDR_SLOT,x
        sta $5FF8,y
.endmacro

.macro next_slot
        dex
        dex
        dex
        dex
.endmacro

.segment "CODE"
code_start:

; A: the song, from 0 (X, the region, is not needed). An NSF of several
; songs holds a copy of this code, its tables and one song's header and data
; in banks_per_song 4 KB banks for each song, song s from bank
; s x banks_per_song on: mapped at $8000 on, they put its header at
; song_header. Every copy holds the same code, so the bank this runs from
; may be switched under it. With one song banks_per_song is 0: no banks.
init:
        ldy banks_per_song
        beq @mapped
        tax
        lda #0
        inx
@first: dex                     ; A = song x banks_per_song
        beq @map
        clc
        adc banks_per_song
        bcc @first              ; always: there are at most 256 banks
@map:   ldx #0
@bank:  sta $5FF8,x
        clc
        adc #1
        inx
        dey
        bne @bank
@mapped:
        lda #0
        tax
@clear: sta $00,x
        inx
        bne @clear
        ldx #3
@tables:
        lda song_header+HDR_TABLES,x
        sta pitch_lo_ptr,x
        dex
        bpl @tables
        ldx #SLOT_DPCM
@slots:
        lda #15                 ; the defaults the byte-code starts from
        sta volume,x
        lda #FULL
        sta flags,x
        lda #$FF
        sta timer_high,x
        lda song_header+HDR_STREAM,x
        sta stream,x
        lda song_header+HDR_STREAM+1,x
        sta stream+1,x
        bne @has_track
        lda #ENDED
        sta flags,x
@has_track:
        lda song_header+HDR_BANK,x
        beq :+
        map_track_bank
:
        lda song_header+HDR_ACCUM,x
        sta accum,x
        lda song_header+HDR_ACCUM+1,x
        sta accum+1,x
        lda song_header+HDR_ACCUM+2,x
        sta accum+2,x
        lda song_header+HDR_ACCUM+3,x
        sta accum+3,x
        lda song_header+HDR_STEP,x
        ora song_header+HDR_STEP+1,x
        ora song_header+HDR_STEP+2,x
        ora song_header+HDR_STEP+3,x
        beq :+
        lda flags,x
        ora #FRACTIONAL
        sta flags,x
:       next_slot
        bpl @slots
        lda #$B0                ; pulses start at 50 % duty
        sta tone
        sta tone+4
        lda #$0F
        sta $4015
        lda #$08                ; negate set, sweep off: low notes are not muted
        sta $4001
        sta $4005
        lda #$30                ; length counter halted, constant volume 0
        sta $4000
        sta $4004
        sta $400C
        lda #$80                ; triangle silent, its linear counter held at 0
        sta $4008
        lda #0
        sta $4010
        lda #$F8                ; loads the noise length counter once
        sta $400F
        ; Init is the song's first frame: every track starts its first event
        ; now, and play call n is frame n.
        ldx #SLOT_DPCM
@start: lda flags,x
        bmi :+
        jsr fetch
:       next_slot
        bpl @start
        rts

; One frame of slot k: its count, its gate, then what moves its pitch, its
; duty and its level. What is seldom run comes first, so that every branch
; reaches.
.macro voice_frame k
        .local frame, sound, duty, by_envelope, level_step, next, live, skip, event, high
        .local gate_off, duty_level, triangle_level
        ldx #k
        lda flags+k             ; kept in A through the count
        bpl live
skip:   jmp next
  .if k = SLOT_DPCM             ; a sample's voice never sounds a note
live:   dec counter+k
        bne next
        ldy counter+k+1
        bne high
        jsr fetch
        jmp next
high:   dec counter+k+1
  .else
event:  jsr fetch
        jmp next
gate_off:
        jsr close_gate
        bcs sound
        jmp next
live:   dec counter+k
        bne frame
        ldy counter+k+1
        beq event
        dec counter+k+1
frame:  and #SOUNDING | GATED
        beq skip
        cmp #SOUNDING
        beq sound
        dec gate+k
        bne sound
        lda gate+k+1
        beq gate_off
        dec gate+k+1
sound:
    .if k = SLOT_NOISE
        lda penv+k+1
        beq duty
        jsr write_pitch_noise
    .else
        lda penv+k+1
        ora vib_quarter+k
        ora arp+k+1
        ora slide_count+k
        beq duty
      .if k = 0
        jsr moving_pitch_0
      .elseif k = 4
        jsr moving_pitch_4
      .else
        jsr moving_pitch_8
      .endif
    .endif
duty:   lda tenv+k+1
        beq by_envelope
    .if k < SLOT_TRIANGLE       ; the duty and the envelope's level in one write
        lda (tenv,x)
        bpl :+
        jsr follow_duty_envelope
:       inc tenv+k
        bne :+
        inc tenv+k+1
:       lsr a                   ; as step_duty
        ror a
        ror a
        ora #$30
        sta tone+k
        lda env+k+1
        beq duty_level          ; written whether it changed or not
        lda (env,x)
        bpl :+
        jsr follow_envelope
:       inc env+k
        bne :+
        inc env+k+1
:       sta level+k
        ora tone+k
        sta $4000+k
        jmp next
duty_level:
        lda level+k             ; the new duty at the level in force
        ora tone+k
        sta $4000+k
        jmp next
    .else
        jsr step_duty           ; on noise it writes the mode itself
      .if k = SLOT_TRIANGLE
        lda env+k+1
        beq triangle_level
        lda #$FF                ; the envelope's level goes out
        sta level+k
        bne by_envelope
triangle_level:
        lda level+k
        jsr write_level
        jmp next
      .endif
    .endif
by_envelope:
        lda env+k+1
        beq next                ; constant volume: written at the note's start
        lda (env,x)
        bpl level_step
        jsr follow_envelope
level_step:
        inc env+k
        bne :+
        inc env+k+1
:       cmp level+k             ; a held level needs no write
        beq next
        sta level+k
    .if k < SLOT_TRIANGLE
        ora tone+k
        sta $4000+k
    .elseif k = SLOT_TRIANGLE
        cmp #1                  ; level 0 is silence, any other level sounds
        lda #$80
        bcc :+
        lda #$FF
:       sta $4008
    .else
        ora #$30
        sta $400C
    .endif
  .endif
next:
.endmacro

; A = the running pitch envelope's next step, 0 without one (timer steps, or
; noise notes on noise; the data holds them as steps to add, a step up being
; a shorter period).
.macro pitch_envelope_step k
        .local step, done
        lda penv+k+1
        beq done                ; none: A = 0
        lda (penv,x)
        cmp #$80
        bne step
        jsr follow_pitch_envelope
step:   inc penv+k
        bne done
        inc penv+k+1
done:
.endmacro

; Tone slot k's next frame of pitch (moving) and the pitch write alone
; (writing): the slide moves on, and at its last frame ends on the note's own
; pitch; after its delay the vibrato's offset moves by its step for a quarter
; of the swing, then turns every half swing, a triangle about the note's
; pitch. The pitch written is its note's, or the arpeggio's note's, moved by
; the pitch envelope's step and by the vibrato's and the slide's offsets,
; kept within the timer's range. The timer's high byte restarts the phase:
; it is written only when it changes.
.macro tone_pitch k, moving, writing
        .local vibrato, swing, signed, overflow, no_vibrato, slid, range, lowest
        .local highest, write, done, arpeggio, offset, note, turned
moving: lda slide_count+k
        beq vibrato
        dec slide_count+k
        beq vibrato
        clc
        lda slide+k
        adc slide_step+k
        sta slide+k
        lda slide+k+1
        adc slide_step+k+1
        sta slide+k+1
vibrato:
        lda vib_quarter+k
        beq writing
        lda vib_wait+k
        beq swing
        dec vib_wait+k
        jmp writing
swing:  clc
        lda vib_pos_lo+k
        adc vib_step_lo+k
        sta vib_pos_lo+k
        lda vib_pos_hi+k
        adc vib_step_hi+k
        sta vib_pos_hi+k
        dec vib_count+k
        bne writing
        lda vib_quarter+k       ; a half swing to the other side
        asl a
        sta vib_count+k
        sec
        lda #0
        sbc vib_step_lo+k
        sta vib_step_lo+k
        lda #0
        sbc vib_step_hi+k
        sta vib_step_hi+k
writing:
        pitch_envelope_step k
        ldy vib_quarter+k
        beq no_vibrato
        ldy #0
        clc                     ; the vibrato's offset, rounded: the sum's
        adc vib_pos_hi+k        ; sign is N xor V
        sta temp+1
        bvs overflow
        bpl signed
        dey
        bmi signed
overflow:
        bmi signed
        dey
        bne signed
no_vibrato:
        sta temp+1
        ldy #0
        cmp #$80
        bcc signed
        dey
signed: sty temp+2
        ldy slide_count+k
        beq slid
        lda slide+k+1           ; the slide's offset, rounded to whole steps
        asl a                   ; (it holds its half step already): shifted
        asl a                   ; right by 4 keeping its sign
        asl a
        asl a
        sta temp
        lda slide+k
        lsr a
        lsr a
        lsr a
        lsr a
        ora temp
        ldy slide+k+1
        clc
        adc temp+1
        sta temp+1
        lda nibble_down,y
        adc temp+2
        sta temp+2
slid:   lda temp+1
        ldy arp+k+1
        bne arpeggio
        clc                     ; timer = base + step, 16 bits
        adc base_lo+k
        tay
        lda temp+2
        adc base_hi+k
range:  bmi lowest              ; the timer in A (high byte) and Y
        cmp #8
        bcs highest
write:  sty $4002+k
        cmp timer_high+k
        beq done
        sta timer_high+k
        ora #$F8
        sta $4003+k
done:   rts
highest:
        ldy #$FF                ; above the timer's 11 bits: its highest
        lda #7
        bne write
lowest: ldy #0
        tya
        beq write
; The arpeggio's next offset, in semitones from arp_note: the timer of
; that note (the table's first or last past its ends), less the detune.
arpeggio:                       ; the offset so far in temp+1 and temp+2
        lda (arp,x)
        cmp #$80
        bne offset
        jsr follow_arpeggio
offset: inc arp+k
        bne :+
        inc arp+k+1
:       tay
        clc
        adc arp_note+k
        cmp #CHROMA_NOTES
        bcc note
        cpy #$80                ; past the table: below or above it
        lda #0
        bcs note
        lda #CHROMA_NOTES - 1
note:   tay
        lda arp_fix+k
        bpl :+
        dec temp+2
:       clc
        adc temp+1
        bcc :+
        inc temp+2
        clc
:       adc chroma_lo,y
        sta temp+1
        lda temp+2
        adc chroma_hi,y
        ldy temp+1
        cmp #0                  ; the high byte's sign again, for range
        jmp range
.endmacro

        tone_pitch 0, moving_pitch_0, write_pitch_0
        tone_pitch 4, moving_pitch_4, write_pitch_4
        tone_pitch SLOT_TRIANGLE, moving_pitch_8, write_pitch_8

; The noise's period index = its note + the pitch envelope's step, 0 to 15.
write_pitch_noise:
        pitch_envelope_step SLOT_NOISE
        clc
        adc base_lo+SLOT_NOISE
        bvs @lowest             ; past a byte only upwards: the lowest pitch
        bpl :+
        lda #0
:       cmp #16
        bcc :+
@lowest:
        lda #15
:       sta noise_period
        ora tone+SLOT_NOISE
        sta $400E
        rts

; Writes slot X's pitch at a note's start.
write_pitch:
        cpx #4
        beq @pulse_2
        bcc @pulse_1
        cpx #SLOT_NOISE
        beq write_pitch_noise
        jmp write_pitch_8
@pulse_1:
        jmp write_pitch_0
@pulse_2:
        jmp write_pitch_4

; Each voice's frame is its own copy of the code, with the voice's variables
; and registers at fixed addresses: no tests of which voice it is, and no
; indexing where a pointer is not read. X is the slot throughout, for the
; pointers and for the routines that serve every voice.
play:
        voice_frame SLOT_DPCM
        voice_frame SLOT_NOISE
        voice_frame SLOT_TRIANGLE
        voice_frame 4
        voice_frame 0
        rts


; The release part of an envelope, when it has one, in place of the running
; envelope: its address stands in the two bytes before the envelope's first
; value. Without one, on to `none` when given.
.macro release_part running, next, none
        .local done
  .ifnblank none
        done = none
  .endif
        lda next+1,x
        beq done
        sec
        lda next,x
        sbc #2
        sta table_ptr
        lda next+1,x
        sbc #0
        sta table_ptr+1
        ldy #1
        lda (table_ptr),y
        beq done
        sta running+1,x
        dey
        lda (table_ptr),y
        sta running,x
  .ifblank none
done:
  .endif
.endmacro

; At the end of slot X's gate: silence, and carry clear; or the running
; envelope's release part plays on, and carry set.
close_gate:
        release_part env, next_env, silence_gate
        lda flags,x
        and #<~GATED
        sta flags,x
        jsr start_releases
        sec
        rts
silence_gate:
        lda flags,x
        and #<~(SOUNDING | GATED)
        sta flags,x
        lda #0
        jsr write_level
        clc
        rts

; At the gate of a note that sounds on in its release part.
start_releases:
        release_part penv, next_penv
        release_part tenv, next_tenv
        cpx #SLOT_NOISE
        beq :+
        release_part arp, next_arp
:       rts

; At a pointer's $FF (or $80 in a signed envelope): the next two bytes name
; the value to go on from. Returns that value in A, the pointer on it; uses Y.
.macro follow_pointer pointer
        lda pointer,x
        sta table_ptr
        lda pointer+1,x
        sta table_ptr+1
        ldy #1
        lda (table_ptr),y
        sta pointer,x
        iny
        lda (table_ptr),y
        sta pointer+1,x
        lda (pointer,x)
        rts
.endmacro

follow_envelope:
        follow_pointer env
follow_duty_envelope:
        follow_pointer tenv
follow_pitch_envelope:
        follow_pointer penv
follow_arpeggio:
        follow_pointer arp

; A = vib_quarter: every note swings anew from its own pitch, upwards
; first; a slurred note skips the delay that is over.
start_vibrato:
        sta vib_count,x
        lda #$80
        sta vib_pos_lo,x
        lda #0
        sta vib_pos_hi,x
        lda flags,x
        lsr a
        bcs :+
        lda vib_delay,x
        sta vib_wait,x
:       lda vib_step_hi,x       ; a negative step: a shorter period, up
        bmi :+
        sec
        lda #0
        sbc vib_step_lo,x
        sta vib_step_lo,x
        lda #0
        sbc vib_step_hi,x
        sta vib_step_hi,x
:       rts

; Takes slot X's duty envelope's next duty into its tone. At $FF the next
; two bytes name the duty to go on from.
step_duty:
        lda (tenv,x)
        bpl @duty
        jsr follow_duty_envelope
@duty:  inc tenv,x
        bne :+
        inc tenv+1,x
:       cpx #SLOT_NOISE
        beq @mode
        lsr a                   ; duty d to bits 7 and 6, with the length
        ror a                   ; counter halted and constant volume
        ror a
        ora #$30
        sta tone,x
        rts
@mode:  cmp #1                  ; on noise, any duty but 0 is the short mode
        lda #0
        bcc :+
        lda #$80
:       sta tone,x
        ora noise_period
        sta $400E
        rts

; Writes level A (0 to 15) as slot X's volume; never called for DPCM.
write_level:
        sta level,x
        cpx #SLOT_TRIANGLE
        beq @triangle
        bcs @noise
        ora tone,x              ; duty, length counter halted, constant volume
        sta $4000,x
        rts
@noise: ora #$30
        sta $400C
        rts
@triangle:
        cmp #1                  ; level 0 is silence, any other level sounds
        lda #$80
        bcc :+
        lda #$FF
:       sta $4008
        rts

set_noise_period:
        and #$0F
        sta base_lo,x
        jmp pitched_note

fetch_number:
        beq set_noise_period
        jmp start_sample

; Reads commands up to slot X's next event and starts it.
fetch:
        read_stream
        cmp #$80
        bcc :+
        jmp command
:       cpx #SLOT_NOISE
        bcs fetch_number
        tay
        lda (pitch_lo_ptr),y
        sta base_lo,x
        lda (pitch_hi_ptr),y
        sta base_hi,x
; A tone or noise note, its pitch in base_lo and base_hi: the pitch envelope
; starts unless the note is slurred, and moves the pitch from the first frame.
pitched_note:
        lda vib_quarter,x
        beq :+
        jsr start_vibrato
:       lda flags,x
        lsr a                   ; SLUR: the running arpeggio and pitch envelope go on
        bcs @slurred
        cpx #SLOT_NOISE
        beq @pitch_envelope
        lda next_arp+1,x
        sta arp+1,x
        beq @pitch_envelope
        lda next_arp,x
        sta arp,x
@arpeggio_fix:
        ldy arp_note,x          ; the detune, as the arpeggio's table lacks it
        sec
        lda base_lo,x
        sbc chroma_lo,y
        sta arp_fix,x
        lda flags,x
        lsr a
        bcs @running
@pitch_envelope:
        lda next_penv+1,x
        sta penv+1,x
        beq @plain
        lda next_penv,x
        sta penv,x
@moved: jsr write_pitch
        jmp attack
@slurred:
        cpx #SLOT_NOISE
        beq @running
        lda arp+1,x
        bne @arpeggio_fix
@running:
        lda penv+1,x
        bne @moved
@plain: cpx #SLOT_NOISE         ; most notes: the pitch as it is
        beq @noise
        lda arp+1,x
        ora slide_count,x
        bne @moved
        lda base_lo,x
        sta $4002,x
        lda base_hi,x
        cmp timer_high,x        ; the high byte restarts the phase: written only
        beq attack              ; when it changes
        sta timer_high,x
        ora #$F8
        sta $4003,x
        jmp attack
@noise: lda base_lo,x
        sta noise_period
        ora tone,x
        sta $400E
attack:
        lda length,x
        sta counter,x
        lda length+1,x
        sta counter+1,x
        ldy flags,x
        tya
        and #LATE | LATE_NEXT
        beq :+
        jsr late_counter
        ldy flags,x
:       tya
        and #FULL
        bne @full
        lda gate_length,x
        sta gate,x
        lda gate_length+1,x
        sta gate+1,x
        tya
        and #<~SLUR
        ora #SOUNDING | GATED
        bne @flags              ; always
@full:  tya
        and #<~(SLUR | GATED)
        ora #SOUNDING
@flags: sta flags,x
@envelope:
        tya
        lsr a                   ; SLUR: the running envelopes go on
        bcs @slurred
        lda next_tenv+1,x
        sta tenv+1,x
        beq :+
        lda next_tenv,x
        sta tenv,x
        jsr step_duty
:       lda next_env+1,x
        sta env+1,x
        beq @constant           ; constant volume: the low byte does not matter
        lda next_env,x
        sta env,x
@level: lda (env,x)
        bpl :+
        jsr follow_envelope
:       inc env,x
        bne :+
        inc env+1,x
:       jmp write_level
@slurred:
        lda tenv+1,x
        beq :+
        jsr step_duty
:       lda env+1,x
        bne @level
@constant:
        lda volume,x
        jmp write_level

command:
        cmp #$90
        bcs setting
        asl a                   ; $80-$8F by their low nibble
        tay
        lda commands,y
        sta jump
        lda commands+1,y
        sta jump+1
        jmp (jump)

setting:
        cmp #$C0
        bcs set_envelope
        cmp #$BD
        bcc :+
        jmp flow
:       cmp #$A4
        bcs set_short_length
        cmp #$A0
        bcs set_tone
        and #$0F                ; $90-$9F: a constant volume
        sta volume,x
        lda #0
        sta next_env+1,x
        sta env+1,x             ; a slurred note after it takes the volume too
        jmp fetch

set_envelope:
        cmp #$F0
        bcs instrument_or_note
        and #$3F                ; $C0-$EF: envelopes 0-47
; A = the envelope's number.
set_envelope_number:
        tay
        table_lookup TABLE_ENV_LO
        sta next_env,x
        table_lookup TABLE_ENV_HI
        sta next_env+1,x
        sta env+1,x             ; a slurred note after it starts this envelope
        lda next_env,x
        sta env,x
        jmp fetch

set_short_length:
        sbc #$A3                ; carry is set: $A4 is 1 frame
        sta length,x
        lda #0
        sta length+1,x
        jmp fetch

set_tone:
        and #$03
        cpx #SLOT_NOISE
        beq @noise
        tay
        lda duty_bits,y
        sta tone,x
        jmp fetch
@noise: lsr a                   ; mode 1 becomes bit 7 of $400E
        ror a
        sta tone,x
        jmp fetch

instrument_or_note:
        cmp #$FE
        bcs slide_or_arpeggio_note
; $F0-$FD: instrument 0-13, the duty envelope, tone, volume or envelope and
; pitch envelope of the next attack (and of a slurred note right after) at
; once, as their own commands set them, from the table after the header:
; one read and dispatch, and no table look-up.
set_instrument:
        asl a                   ; $F0 + n: Y = $80 + 8n
        asl a
        asl a
        tay
        lda INSTRUMENTS-$80,y
        sta next_tenv,x
        sta tenv,x
        lda INSTRUMENTS-$80+1,y
        sta next_tenv+1,x
        sta tenv+1,x
        lda INSTRUMENTS-$80+2,y
        sta tone,x
        lda INSTRUMENTS-$80+4,y
        sta next_env+1,x
        sta env+1,x
        bne @envelope
        lda INSTRUMENTS-$80+3,y ; high byte 0: a constant volume, 0-15
        sta volume,x
        bpl @pitch              ; always
@envelope:
        lda INSTRUMENTS-$80+3,y
        sta next_env,x
        sta env,x
@pitch: lda INSTRUMENTS-$80+5,y
        sta next_penv,x
        sta penv,x
        lda INSTRUMENTS-$80+6,y
        sta next_penv+1,x
        sta penv+1,x
        jmp fetch

; $FE and $FF: the commands of notes that glide or play an arpeggio, one
; byte each.
slide_or_arpeggio_note:
        beq cmd_slide

; The note number of the following notes, for their arpeggio.
cmd_arpeggio_note:
        read_stream
        sta arp_note,x
        jmp fetch

; The next note slides to its pitch: frames, the offset it starts from
; (plus half a step, for the rounding) and the step a frame, both in 12.4;
; 0 frames: no slide.
cmd_slide:
        read_stream
        sta slide_count,x
        cmp #0                  ; read_stream leaves the flags of its INC
        beq :+
        read_stream
        sta slide,x
        read_stream
        sta slide+1,x
        read_stream
        sta slide_step,x
        read_stream
        sta slide_step+1,x
:       jmp fetch

rest:
        lda flags,x
        and #<~(SOUNDING | GATED | SLUR)
        sta flags,x
        jsr start_counter
        cpx #SLOT_DPCM          ; a rest never cuts a sample
        beq :+
        lda #0
        jmp write_level
:       rts

cmd_note_literal:
        read_stream
        sta temp
        read_stream
        cpx #SLOT_NOISE
        beq @noise
        bcs @sample
        sta base_hi,x
        lda temp
        sta base_lo,x
        jmp pitched_note
@noise: lda temp
        jmp set_noise_period
@sample:
        lda temp
        jmp start_sample

; A = sample number: restarts the DMC with it.
start_sample:
        tay
        lda #$0F                ; stops a sample that is playing
        sta $4015
        table_lookup TABLE_SMP_RATE
        sta $4010
        table_lookup TABLE_SMP_ADDR
        sta $4012
        table_lookup TABLE_SMP_LEN
        sta $4013
        lda #$1F
        sta $4015
; The event's frames: the length in force, one more when the next event
; starts late in this pass, one fewer when this one did.
start_counter:
        lda length,x
        sta counter,x
        lda length+1,x
        sta counter+1,x
        lda flags,x
        and #LATE | LATE_NEXT
        bne late_counter
        rts
; A = the flags' LATE and LATE_NEXT, not both 0.
late_counter:
        cmp #LATE
        beq @shorter
        cmp #LATE_NEXT
        bne @late_on            ; both: as long as the length says
        inc counter,x           ; count form: low byte 0 stands for 256
        lda counter,x
        cmp #1
        bne @late_on
        inc counter+1,x
@late_on:
        lda flags,x
        and #<~LATE_NEXT
        ora #LATE
        sta flags,x
        rts
@shorter:
        lda counter,x
        cmp #1
        bne :+
        dec counter+1,x
:       dec counter,x
        lda flags,x
        and #<~LATE
        sta flags,x
        rts

cmd_length8:
        read_stream
        sta length,x
        lda #0
        sta length+1,x
        jmp fetch

cmd_length16:
        read_stream
        sta length,x
        read_stream
        sta length+1,x
        jmp fetch

cmd_gate8:
        read_stream
        sta gate_length,x
        lda #0
        sta gate_length+1,x
        beq gate_set

cmd_gate16:
        read_stream
        sta gate_length,x
        read_stream
        sta gate_length+1,x
gate_set:
        lda flags,x
        and #<~FULL
        sta flags,x
        jmp fetch

; The pitch envelope of the next attack, and of a slurred note right after.
cmd_pitch_envelope:
        read_stream
        tay
        iny                     ; $FF: none
        beq @none
        dey
        table_lookup TABLE_PENV_LO
        sta next_penv,x
        sta penv,x
        table_lookup TABLE_PENV_HI
        bne @high               ; song data lies above $8000
@none:  tya                     ; 0
@high:  sta next_penv+1,x
        sta penv+1,x
        jmp fetch

; The duty envelope of the next attack, and of a slurred note right after.
cmd_duty_envelope:
        read_stream
        tay
        iny                     ; $FF: none
        beq @none
        dey
        table_lookup TABLE_TENV_LO
        sta next_tenv,x
        sta tenv,x
        table_lookup TABLE_TENV_HI
        bne @high               ; song data lies above $8000
@none:  tya                     ; 0
@high:  sta next_tenv+1,x
        sta tenv+1,x
        jmp fetch

; Extended commands: the byte after $8E picks one.
cmd_extended:
        read_stream
        asl a
        tay
        lda extended_commands,y
        sta jump
        lda extended_commands+1,y
        sta jump+1
        jmp (jump)

; The vibrato of the following notes: delay, then the frames of a quarter
; swing (0: none).
cmd_vibrato:
        read_stream
        sta vib_delay,x
        read_stream
        sta vib_quarter,x
        jmp fetch

; The arpeggio of the next attack, and of a slurred note right after.
cmd_arpeggio:
        read_stream
        tay
        iny                     ; $FF: none
        beq @none
        dey
        table_lookup TABLE_ARP_LO
        sta next_arp,x
        sta arp,x
        table_lookup TABLE_ARP_HI
        bne @high               ; song data lies above $8000
@none:  tya                     ; 0
@high:  sta next_arp+1,x
        sta arp+1,x
        jmp fetch

; The pulse's sweep register for the next note; 0: none. The sweep moves
; the timer: the note after it writes it whole.
cmd_sweep:
        read_stream
        cmp #0                  ; read_stream leaves the flags of its INC
        bne :+
        lda #$08                ; negate set, sweep off: low notes are not muted
:       sta $4001,x
        lda #$FF
        sta timer_high,x
        jmp fetch

; Envelopes 48 to 255, as $C0-$EF name the first 48.
cmd_envelope_above47:
        read_stream
        jmp set_envelope_number

; The track goes on at the start of its slot, with the bank that follows
; mapped there: a banked song's track is cut into 4 KB pieces.
cmd_bank:
        read_stream
        map_track_bank
        lda #0
        sta stream,x
        lda song_header+HDR_SLOT_START,x
        sta stream+1,x
        jmp fetch

; A banked track's end that loops: the loop target's bank first, so that
; the end of a bank-free track costs nothing more.
cmd_bank_end:
        read_stream
        map_track_bank
        jmp cmd_end

; $BD: a call, $BE: a return, $BF: a loop.
flow:   beq cmd_call
        cmp #$BE
        bne cmd_loop
; Back after the call that the body was called from.
cmd_return:
        lda return_lo,x
        sta stream,x
        lda return_hi,x
        sta stream+1,x
        jmp fetch

; A run of commands that occurs in several places is kept once as a body,
; which each place calls: the body's address follows. One level only.
cmd_call:
        clc
        lda stream,x
        adc #2
        sta return_lo,x
        lda stream+1,x
        adc #0
        sta return_hi,x
        jmp go_to_address

; A run of commands that repeats back to back is played as a loop, which
; its end closes: the passes after the first, then the run's address. The
; count is 0 outside a loop: the first arrival sets it, each later one
; counts a pass off, and at 0 the track goes on past the address.
cmd_loop:
        lda loop_count,x
        bne loop_counted
        read_stream
        sta loop_count,x
        jmp go_to_address
loop_counted:
        dec loop_count,x
        beq loop_left
        inc stream,x            ; past the count
        bne go_to_address
        inc stream+1,x
        bne go_to_address       ; always: song data lies above $8000
loop_left:
        clc                     ; past the count and the address
        lda stream,x
        adc #3
        sta stream,x
        bcc :+
        inc stream+1,x
:       jmp fetch
; The stream goes on at the address that it holds next.
go_to_address:
        read_stream
        sta temp
        lda (stream,x)
        sta stream+1,x
        lda temp
        sta stream,x
        jmp fetch

; The vibrato's step for the following notes, timer steps a frame in 8.8.
cmd_vibrato_step:
        read_stream
        sta vib_step_lo,x
        read_stream
        sta vib_step_hi,x
        jmp fetch

cmd_full_gate:
        lda flags,x
        ora #FULL
        sta flags,x
        jmp fetch

cmd_slur:
        lda flags,x
        ora #SLUR
        sta flags,x
        jmp fetch

.macro late_byte offset
        read_stream             ; neither LDA nor INC changes the carry
        sta temp
        lda accum+offset,x
        sbc temp
.endmacro

; The next event starts a frame late in this pass when the accumulator is
; at least the number that follows (less the denominator, as the
; accumulator), in as many bytes as the denominator needs: the higher bytes
; are $FF in both.
cmd_late32:
        sec
        late_byte 0
        late_byte 1
        late_byte 2
        late_byte 3
        jmp late_set
cmd_late16:
        sec
        late_byte 0
        late_byte 1
        jmp late_set
cmd_late8:                      ; one byte: a compare is the subtraction
        lda accum,x
        cmp (stream,x)
        inc stream,x            ; INC keeps the carry
        bne late_set
        inc stream+1,x
late_set:
        bcc :+
        lda flags,x
        ora #LATE_NEXT
        sta flags,x
:       jmp fetch

; The track's end: silence, or the next pass from the loop point, whose
; events start on time again from its start, with the accumulator one pass
; on.
cmd_end:
        lda song_header+HDR_LOOP+1,x
        bne @loop
        lda #ENDED
        sta flags,x
        cpx #SLOT_DPCM          ; a sample plays on to its end
        beq :+
        lda #0
        jmp write_level
:       rts
@loop:  sta stream+1,x
        lda song_header+HDR_LOOP,x
        sta stream,x
        lda flags,x
        and #FRACTIONAL
        bne :+
        jmp fetch               ; every pass starts alike, and none late
:       lda flags,x
        and #<~LATE
        sta flags,x
        lda song_header+HDR_DENOM+1,x
        bne @wide
        clc                     ; a denominator below 256 takes the low byte
        lda accum,x             ; alone: the others stay $FF
        adc song_header+HDR_STEP,x
        bcc :+
        sbc song_header+HDR_DENOM,x ; carry set: passing 0 takes the denominator
:       sta accum,x
        jmp fetch
@wide:  clc                     ; kept below 0: passing 0 takes the denominator
        lda accum,x
        adc song_header+HDR_STEP,x
        sta accum,x
        lda accum+1,x
        adc song_header+HDR_STEP+1,x
        sta accum+1,x
        lda accum+2,x
        adc song_header+HDR_STEP+2,x
        sta accum+2,x
        lda accum+3,x
        adc song_header+HDR_STEP+3,x
        sta accum+3,x
        bmi :+
        sec
        lda accum,x
        sbc song_header+HDR_DENOM,x
        sta accum,x
        lda accum+1,x
        sbc song_header+HDR_DENOM+1,x
        sta accum+1,x
        lda accum+2,x
        sbc song_header+HDR_DENOM+2,x
        sta accum+2,x
        lda accum+3,x
        sbc song_header+HDR_DENOM+3,x
        sta accum+3,x
:       jmp fetch

code_end:

.segment "RODATA"
; Each duty with the length counter halted and constant volume.
duty_bits:
        .byte $30, $70, $B0, $F0
; Opcodes $80 to $8F by their low nibble; unknown ones end the track.
commands:
        .addr rest, cmd_length8, cmd_length16, cmd_gate8, cmd_gate16
        .addr cmd_note_literal, cmd_slur, cmd_end, cmd_late8, cmd_full_gate
        .addr cmd_late16, cmd_late32, cmd_pitch_envelope, cmd_duty_envelope, cmd_extended
        .addr cmd_vibrato_step
; The commands after $8E, by the byte that follows it.
extended_commands:
        .addr cmd_vibrato, cmd_arpeggio, cmd_sweep, cmd_envelope_above47, cmd_bank
        .addr cmd_bank_end
; Pulse timers of notes 0 (o0 c) to 127, at most $7FF: the arpeggio's
; notes (the triangle's a note number 12 higher).
chroma_lo:
        .byte $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF
        .byte $FF, $FF, $FF, $FF, $FF, $F1, $7F, $13, $AD, $4D, $F3, $9D, $4C, $00, $B8, $74
        .byte $34, $F8, $BF, $89, $56, $26, $F9, $CE, $A6, $80, $5C, $3A, $1A, $FB, $DF, $C4
        .byte $AB, $93, $7C, $67, $52, $3F, $2D, $1C, $0C, $FD, $EF, $E1, $D5, $C9, $BD, $B3
        .byte $A9, $9F, $96, $8E, $86, $7E, $77, $70, $6A, $64, $5E, $59, $54, $4F, $4B, $46
        .byte $42, $3F, $3B, $38, $34, $31, $2F, $2C, $29, $27, $25, $23, $21, $1F, $1D, $1B
        .byte $1A, $18, $17, $15, $14, $13, $12, $11, $10, $0F, $0E, $0D, $0C, $0C, $0B, $0A
        .byte $0A, $09, $08, $08, $07, $07, $06, $06, $06, $05, $05, $05, $04, $04, $04, $03
chroma_hi:
        .byte $07, $07, $07, $07, $07, $07, $07, $07, $07, $07, $07, $07, $07, $07, $07, $07
        .byte $07, $07, $07, $07, $07, $07, $07, $07, $06, $06, $05, $05, $05, $05, $04, $04
        .byte $04, $03, $03, $03, $03, $03, $02, $02, $02, $02, $02, $02, $02, $01, $01, $01
        .byte $01, $01, $01, $01, $01, $01, $01, $01, $01, $00, $00, $00, $00, $00, $00, $00
        .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00
        .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00
        .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00
        .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00
; A byte shifted right by 4 keeping its sign: the high byte of the slide's
; shift to whole timer steps.
nibble_down:
        .repeat 256, i
        .byte (i >> 4) | ((i & $80) >> 3) * 15 & $F0
        .endrepeat
; Set by the NSF builder in an NSF of several songs (see init).
banks_per_song:
        .byte 0
song_header:
