{$mode delphi}
// Answers questions about floating values, currency and the Math routines
// with the Free Pascal run-time, one case per line of standard input, one
// answer per line. A value is "#" and the 16 hexadecimal digits of a double's
// bits; settings are the decimal separator, the thousand separator and,
// optionally, the currency format digit, the negative currency format as two
// digits and the currency string.
//   FF|settings|value|format            FormatFloat
//   FS|settings|value                   FloatToStr
//   FSF|settings|value|f|prec|digits    FloatToStrF, f one of G E F N C
//   SF|settings|text                    StrToFloat into a double: its bits
//   CS|settings|raw                     CurrToStr of raw / 10000
//   CSF|settings|raw|f|digits           CurrToStrF
//   FC|settings|raw|format              FormatCurr
//   SC|settings|text                    StrToCurr: the raw value
//   RT|value|digits, SRT|value|digits   RoundTo, SimpleRoundTo: bits
//   RND, TRC, CEIL, FLOOR|value         Round, Trunc, Ceil64, Floor64
//   FRAC, INT|value                     Frac, Int: bits
//   LN, EXP, LNXP1, LOG10, SQRT|value   FloatToStr of the double result
//   PWR|base|exponent, IPW|base|n       Power, IntPower: FloatToStr
//   RAND|seed|count                     Random and Random(1000), count times
// Failures print E:<ClassName>:<Message>.
program floats;

uses SysUtils, Math;

function NextField(var s: RawByteString): RawByteString;
var p: Integer;
begin
  p := Pos('|', s);
  if p = 0 then begin Result := s; s := ''; end
  else begin Result := Copy(s, 1, p - 1); Delete(s, 1, p); end;
end;

function ParseSettings(const spec: RawByteString): TFormatSettings;
begin
  Result := DefaultFormatSettings;
  if Length(spec) >= 1 then Result.DecimalSeparator := spec[1];
  if Length(spec) >= 2 then Result.ThousandSeparator := spec[2];
  if Length(spec) >= 5 then begin
    Result.CurrencyFormat := Ord(spec[3]) - Ord('0');
    Result.NegCurrFormat := StrToInt(Copy(spec, 4, 2));
    Result.CurrencyString := Copy(spec, 6, MaxInt);
  end;
end;

function ParseValue(const s: RawByteString): Double;
var bits: QWord;
begin
  bits := StrToQWord('$' + Copy(s, 2, 16));
  Move(bits, Result, 8);
end;

function Bits(d: Double): RawByteString;
var q: QWord;
begin
  Move(d, q, 8);
  Result := IntToHex(q, 16);
end;

function FloatFormat(const s: RawByteString): TFloatFormat;
begin
  case s[1] of
    'G': Result := ffGeneral;
    'E': Result := ffExponent;
    'F': Result := ffFixed;
    'N': Result := ffNumber;
  else
    Result := ffCurrency;
  end;
end;

function CurrencyOf(const s: RawByteString): Currency;
var raw: Int64;
begin
  raw := StrToInt64(s);
  Move(raw, Result, 8);
end;

function RandomSequence(seed: Cardinal; count: Integer): RawByteString;
var i: Integer;
begin
  RandSeed := seed;
  Result := '';
  for i := 1 to count do
    Result := Result + Bits(Random) + ' ' + IntToStr(Random(1000)) + ' ';
end;

function MathAnswer(const op: RawByteString; line: RawByteString): RawByteString;
var d, e, r: Double;
begin
  d := ParseValue(NextField(line));
  if op = 'RT' then begin r := RoundTo(d, StrToInt(line)); Result := Bits(r); end
  else if op = 'SRT' then begin r := SimpleRoundTo(d, StrToInt(line)); Result := Bits(r); end
  else if op = 'RND' then Result := IntToStr(Round(d))
  else if op = 'TRC' then Result := IntToStr(Trunc(d))
  else if op = 'CEIL' then Result := IntToStr(Ceil64(d))
  else if op = 'FLOOR' then Result := IntToStr(Floor64(d))
  else if op = 'FRAC' then begin r := Frac(d); Result := Bits(r); end
  else if op = 'INT' then begin r := Int(d); Result := Bits(r); end
  else if op = 'LN' then begin r := Ln(d); Result := FloatToStr(r); end
  else if op = 'EXP' then begin r := Exp(d); Result := FloatToStr(r); end
  else if op = 'LNXP1' then begin r := LnXP1(d); Result := FloatToStr(r); end
  else if op = 'LOG10' then begin r := Log10(d); Result := FloatToStr(r); end
  else if op = 'SQRT' then begin r := Sqrt(d); Result := FloatToStr(r); end
  else if op = 'PWR' then begin
    e := ParseValue(line); r := Power(d, e); Result := FloatToStr(r);
  end else if op = 'IPW' then begin r := IntPower(d, StrToInt(line)); Result := FloatToStr(r); end
  else Result := 'unknown case';
end;

function Answer(line: RawByteString): RawByteString;
var
  op: RawByteString;
  fs: TFormatSettings;
  d: Double;
  c: Currency;
  raw: Int64;
  fmt: TFloatFormat;
  prec: Integer;
begin
  op := NextField(line);
  if op = 'RAND' then begin
    raw := StrToInt64(NextField(line));
    Exit(RandomSequence(Cardinal(raw), StrToInt(line)));
  end;
  if (op <> 'FF') and (op <> 'FS') and (op <> 'FSF') and (op <> 'SF') and (op <> 'CS') and
     (op <> 'CSF') and (op <> 'FC') and (op <> 'SC') then
    Exit(MathAnswer(op, line));
  fs := ParseSettings(NextField(line));
  if op = 'FF' then begin
    d := ParseValue(NextField(line));
    Result := FormatFloat(line, d, fs);
  end else if op = 'FS' then
    Result := FloatToStr(ParseValue(line), fs)
  else if op = 'FSF' then begin
    d := ParseValue(NextField(line));
    fmt := FloatFormat(NextField(line));
    prec := StrToInt(NextField(line));
    Result := FloatToStrF(d, fmt, prec, StrToInt(line), fs);
  end else if op = 'SF' then begin
    if not TryStrToFloat(line, d, fs) then
      raise EConvertError.CreateFmt('"%s" is an invalid float', [line]);
    Result := Bits(d);
  end else if op = 'CS' then
    Result := CurrToStr(CurrencyOf(line), fs)
  else if op = 'CSF' then begin
    c := CurrencyOf(NextField(line));
    fmt := FloatFormat(NextField(line));
    Result := CurrToStrF(c, fmt, StrToInt(line), fs);
  end else if op = 'FC' then begin
    c := CurrencyOf(NextField(line));
    Result := FormatCurr(line, c, fs);
  end else begin
    c := StrToCurr(line, fs);
    Move(c, raw, 8);
    Result := IntToStr(raw);
  end;
end;

var
  line, res: RawByteString;
begin
  while not Eof(Input) do begin
    ReadLn(line);
    // Flags an earlier case left raised would name the next exception.
    ClearExceptions(False);
    try
      res := Answer(line);
    except
      on e: Exception do res := 'E:' + e.ClassName + ':' + e.Message;
    end;
    WriteLn(res);
  end;
end.
