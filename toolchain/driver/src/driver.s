; Tambrel's sound driver: plays the byte-code that the NSF builder appends at
; song_header (see ../README.md for the layout and the byte-code).
;
; Channel slots are X = 0, 2, 4, 6, 8 for pulse 1, pulse 2, triangle, noise
; and DPCM; every per-channel variable is a pair of bytes indexed by X, so a
; slot's stream and envelope pointers work with (zp,x) addressing.

.export init, play, code_start, code_end, song_header

SLOT_TRIANGLE = 4
SLOT_NOISE    = 6
SLOT_DPCM     = 8

; state+0 flags
ENDED    = $80     ; the track is over: the slot is skipped
SOUNDING = $40     ; a note (not a rest) is playing
SLUR     = $01     ; the next note comes without a new attack

; Song header offsets; each per-channel field is a pair indexed by X.
HDR_STREAM = 0     ; first byte of the track, 0 for a silent track
HDR_LOOP   = 10    ; where a pass after the first starts, 0 for no loop
HDR_STEP   = 20    ; fractional part of the pass length, over HDR_DENOM
HDR_DENOM  = 30
HDR_ACCUM  = 40    ; the accumulator's start value
HDR_EXTRA  = 50    ; +0 frames to add to a pass without a carry, +1 with one
HDR_TABLES = 60    ; seven table pointers, copied to pitch_lo_ptr...

.segment "ZEROPAGE"
stream:       .res 10
env:          .res 10  ; running envelope; high byte 0: constant volume
next_env:     .res 10  ; envelope the next attack starts; high byte 0: none
counter:      .res 10  ; frames left of the event
gate:         .res 10  ; frames left of sound
length:       .res 10  ; frames of the following events
cut:          .res 10  ; silent frames at the end of the following notes
accum:        .res 10  ; fractional frames of the loop passes so far
volume:       .res 10  ; +0 constant volume, +1 tone bits
state:        .res 10  ; +0 flags, +1 timer high byte last written
correct:      .res 10  ; +0 frames added to the next event, +1 this pass's amount
pitch_lo_ptr: .res 2
pitch_hi_ptr: .res 2
env_lo_ptr:   .res 2
env_hi_ptr:   .res 2
smp_addr_ptr: .res 2
smp_len_ptr:  .res 2
smp_rate_ptr: .res 2
temp:         .res 1
jump:         .res 2
regs:         .res 1   ; the slot's first APU register, as an offset from $4000

.macro read_stream
        .local done
        lda (stream,x)
        inc stream,x
        bne done
        inc stream+1,x
done:
.endmacro

.segment "CODE"
code_start:

; A and X (song number, region) are not needed: there is one NTSC song.
init:
        lda #0
        tax
@clear: sta $00,x
        inx
        bne @clear
        ldx #13
@tables:
        lda song_header+HDR_TABLES,x
        sta pitch_lo_ptr,x
        dex
        bpl @tables
        ldx #SLOT_DPCM
@slots:
        lda song_header+HDR_STREAM,x
        sta stream,x
        lda song_header+HDR_STREAM+1,x
        sta stream+1,x
        bne @has_track
        lda #ENDED
        sta state,x
@has_track:
        lda song_header+HDR_ACCUM,x
        sta accum,x
        lda song_header+HDR_ACCUM+1,x
        sta accum+1,x
        lda #$FF                ; no timer high byte written yet
        sta state+1,x
        dex
        dex
        bpl @slots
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
        rts

play:
        ldx #SLOT_DPCM
@slots: lda state,x
        bmi @next
        jsr update
@next:  dex
        dex
        bpl @slots
        rts

; One frame of slot X.
update:
        txa
        asl a
        sta regs
        lda counter,x
        ora counter+1,x
        bne @running
        jsr fetch
@running:
        cpx #SLOT_DPCM
        beq @count
        jsr output
@count: lda counter,x
        bne :+
        dec counter+1,x
:       dec counter,x
        lda gate,x
        bne :+
        ora gate+1,x
        beq @done
        dec gate+1,x
:       dec gate,x
@done:  rts

; Writes the slot's volume for this frame.
output:
        lda state,x
        and #SOUNDING
        beq @silent
        lda gate,x
        ora gate+1,x
        beq @silent
        lda env+1,x
        beq @constant
        lda (env,x)
        bpl @level
        ; $FF: the next two bytes name the level to go on from
        inc env,x
        bne :+
        inc env+1,x
:       lda (env,x)
        sta temp
        inc env,x
        bne :+
        inc env+1,x
:       lda (env,x)
        sta env+1,x
        lda temp
        sta env,x
        lda (env,x)
@level: inc env,x
        bne @write
        inc env+1,x
        bne @write
@constant:
        lda volume,x
        bpl @write
@silent:
        lda #0
@write: cpx #SLOT_TRIANGLE
        beq @triangle
        ora #$30
        cpx #SLOT_NOISE
        beq @noise
        ora volume+1,x
        ldy regs
        sta $4000,y
        rts
@noise: sta $400C
        rts
@triangle:
        cmp #1                  ; level 0 is silence, any other level sounds
        lda #$80
        bcc :+
        lda #$FF
:       sta $4008
        rts

; Reads commands up to the next event of slot X and starts it.
fetch:
        read_stream
        cmp #$80
        bcc note_number
        beq rest
        cmp #$90
        bcc command
        cmp #$A0
        bcc set_volume
        cmp #$A4
        bcc set_tone
        cmp #$C0
        bcc set_short_length
        and #$3F
        tay
        lda (env_lo_ptr),y
        sta next_env,x
        lda (env_hi_ptr),y
        sta next_env+1,x
        jmp fetch

set_volume:
        and #$0F
        sta volume,x
        lda #0
        sta next_env+1,x
        jmp fetch

set_tone:
        and #$03
        cpx #SLOT_NOISE
        beq @noise
        tay
        lda duty_bits,y
        sta volume+1,x
        jmp fetch
@noise: lsr a                   ; mode 1 becomes bit 7 of $400E
        ror a
        sta volume+1,x
        jmp fetch

set_short_length:
        sec
        sbc #$A3                ; $A4 is 1 frame
        sta length,x
        lda #0
        sta length+1,x
        jmp fetch

command:
        and #$0F
        asl a
        tay
        lda commands,y
        sta jump
        lda commands+1,y
        sta jump+1
        jmp (jump)

rest:
        lda state,x
        and #<~(SOUNDING | SLUR)
        sta state,x
        jmp start_counters

note_number:
        cpx #SLOT_NOISE
        bcs @direct
        tay
        lda (pitch_lo_ptr),y
        sta temp
        lda (pitch_hi_ptr),y
        jmp set_pitch
@direct:
        sta temp
        jmp set_pitch

cmd_note_literal:
        read_stream
        sta temp
        read_stream
; temp = pitch low byte (noise: period index; DPCM: sample), A = high byte
set_pitch:
        cpx #SLOT_NOISE
        beq @noise
        bcs @dpcm
        ldy regs
        pha
        lda temp
        sta $4002,y
        pla
        cmp state+1,x           ; the high byte restarts the phase: only on a change
        beq attack
        sta state+1,x
        ora #$F8
        sta $4003,y
        jmp attack
@noise: lda temp
        and #$0F
        ora volume+1,x
        sta $400E
        jmp attack
@dpcm:  ldy temp
        lda #$0F                ; stops a sample that is playing
        sta $4015
        lda (smp_rate_ptr),y
        sta $4010
        lda (smp_addr_ptr),y
        sta $4012
        lda (smp_len_ptr),y
        sta $4013
        lda #$1F
        sta $4015
attack:
        lda state,x
        lsr a
        bcs @slurred
        lda next_env,x
        sta env,x
        lda next_env+1,x
        sta env+1,x
@slurred:
        lda state,x
        and #<~SLUR
        ora #SOUNDING
        sta state,x
; counter = length + correction; gate = length - cut, or the whole counter
start_counters:
        ldy #0
        lda correct,x
        bpl :+
        dey
:       clc
        adc length,x
        sta counter,x
        tya
        adc length+1,x
        sta counter+1,x
        lda #0
        sta correct,x
        lda cut,x
        ora cut+1,x
        bne @cut
        lda counter,x
        sta gate,x
        lda counter+1,x
        sta gate+1,x
        rts
@cut:   sec
        lda length,x
        sbc cut,x
        sta gate,x
        lda length+1,x
        sbc cut+1,x
        sta gate+1,x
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

cmd_cut8:
        read_stream
        sta cut,x
        lda #0
        sta cut+1,x
        jmp fetch

cmd_cut16:
        read_stream
        sta cut,x
        read_stream
        sta cut+1,x
        jmp fetch

cmd_slur:
        lda state,x
        ora #SLUR
        sta state,x
        jmp fetch

cmd_correct:
        lda correct+1,x
        sta correct,x
        jmp fetch

; The track's end: silence, or the next pass from the loop point, one frame
; longer than the whole frames of the pass length whenever the fractional
; parts carry, so that passes start where the exact times put them.
cmd_end:
        lda song_header+HDR_LOOP+1,x
        bne @loop
        lda #ENDED
        sta state,x
        rts
@loop:  sta stream+1,x
        lda song_header+HDR_LOOP,x
        sta stream,x
        clc
        lda accum,x
        adc song_header+HDR_STEP,x
        sta accum,x
        lda accum+1,x
        adc song_header+HDR_STEP+1,x
        sta accum+1,x
        lda accum,x
        cmp song_header+HDR_DENOM,x
        lda accum+1,x
        sbc song_header+HDR_DENOM+1,x
        bcc @no_carry
        sta accum+1,x
        lda accum,x
        sbc song_header+HDR_DENOM,x
        sta accum,x
        lda song_header+HDR_EXTRA+1,x
        sta correct+1,x
        jmp fetch
@no_carry:
        lda song_header+HDR_EXTRA,x
        sta correct+1,x
        jmp fetch

code_end:

.segment "RODATA"
duty_bits:
        .byte $00, $40, $80, $C0
; Opcodes $81 to $8F by their low nibble; unknown ones end the track.
commands:
        .addr cmd_end, cmd_length8, cmd_length16, cmd_cut8, cmd_cut16
        .addr cmd_note_literal, cmd_slur, cmd_end, cmd_correct
        .addr cmd_end, cmd_end, cmd_end, cmd_end, cmd_end, cmd_end, cmd_end
song_header:
