{ Variant conversions and operators of the run-time library, one case per line
  on standard input, one answer line per case on standard output.

  A case is an optional conversion word followed by an expression:
    [word] A            the value A itself
    [word] A op B       op: + - * / div mod shl shr and or xor = <> < <= > >= cmp
    [word] neg A | not A | cast A N   (N: the type code for VarAsType)
  Words: toint toi64 toqw todbl tocur tobool todate tostr tows (the conversion
  of the expression's value to that type; tostr is VarToStr).
  Values: empty null i:N si:N sh:N b:N w:N lw:N i64:N q:N sg:X d:X dt:X c:X
  bool:true|false s:'text' ws:'text' (\uXXXX in a wide text is a UTF-16 unit)
  err:N arr:A,B,C (a one-dimensional array of Variants of the listed values).
  A line "set decimal C" sets the decimal separator and answers "ok".

  Answers: a Variant prints as its type code, ":" and its raw value (integers
  in decimal, floats and dates as the 16 hexadecimal digits of the double's
  bits, currency as its ten-thousandths, wide texts in UTF-8, arrays in
  brackets); the result of a conversion word or a comparison prints as "="
  and the value in the same form; a failure prints as E:<class>:<message>. }
program VariantOracle;

{$mode delphi}
{$H+}

uses
  cwstring, Variants, SysUtils, Math;

var
  Settings: TFormatSettings;
  { Literals of the cases always write a point. }
  LiteralSettings: TFormatSettings;

procedure Fail(const msg: string);
begin
  raise Exception.Create('bad case: ' + msg);
end;

function Tokenize(const line: string): TStringArray;
var
  i, n: Integer;
  tok: string;
begin
  Result := nil;
  i := 1;
  n := Length(line);
  while i <= n do
  begin
    while (i <= n) and (line[i] <= ' ') do Inc(i);
    if i > n then Break;
    tok := '';
    while (i <= n) and (line[i] > ' ') do
    begin
      if line[i] = '''' then
      begin
        tok := tok + line[i];
        Inc(i);
        while i <= n do
        begin
          if line[i] = '''' then
          begin
            if (i < n) and (line[i + 1] = '''') then
            begin
              tok := tok + '''''';
              Inc(i, 2);
              Continue;
            end;
            Break;
          end;
          tok := tok + line[i];
          Inc(i);
        end;
        if i > n then Fail('unclosed quote');
      end;
      tok := tok + line[i];
      Inc(i);
    end;
    SetLength(Result, Length(Result) + 1);
    Result[High(Result)] := tok;
  end;
end;

function Unquote(const s: string): string;
var
  i: Integer;
begin
  if (Length(s) < 2) or (s[1] <> '''') or (s[Length(s)] <> '''') then Fail('quote expected: ' + s);
  Result := '';
  i := 2;
  while i < Length(s) do
  begin
    Result := Result + s[i];
    if s[i] = '''' then Inc(i);
    Inc(i);
  end;
end;

{ Windows-1251 bytes to UTF-16, by the table of the code page. }
function Cp1251Char(c: Char): WideChar;
const
  High: array[$80..$BF] of Word = (
    $0402, $0403, $201A, $0453, $201E, $2026, $2020, $2021, $20AC, $2030, $0409, $2039, $040A, $040C, $040B, $040F,
    $0452, $2018, $2019, $201C, $201D, $2022, $2013, $2014, $FFFD, $2122, $0459, $203A, $045A, $045C, $045B, $045F,
    $00A0, $040E, $045E, $0408, $00A4, $0490, $00A6, $00A7, $0401, $00A9, $0404, $00AB, $00AC, $00AD, $00AE, $0407,
    $00B0, $00B1, $0406, $0456, $0491, $00B5, $00B6, $00B7, $0451, $2116, $0454, $00BB, $0458, $0405, $0455, $0457);
begin
  if Ord(c) < $80 then Result := WideChar(Ord(c))
  else if Ord(c) >= $C0 then Result := WideChar(Ord(c) - $C0 + $0410)
  else Result := WideChar(High[Ord(c)]);
end;

function WideLiteral(const s: string): WideString;
var
  i: Integer;
begin
  Result := '';
  i := 1;
  while i <= Length(s) do
  begin
    if (s[i] = '\') and (i + 5 <= Length(s)) and (s[i + 1] = 'u') then
    begin
      Result := Result + WideChar(StrToInt('$' + Copy(s, i + 2, 4)));
      Inc(i, 6);
    end
    else
    begin
      Result := Result + Cp1251Char(s[i]);
      Inc(i);
    end;
  end;
end;

function ToUtf8(const w: WideString): string;
var
  i: Integer;
  c: Cardinal;
begin
  Result := '';
  i := 1;
  while i <= Length(w) do
  begin
    c := Ord(w[i]);
    if (c >= $D800) and (c < $DC00) and (i < Length(w)) then
    begin
      c := $10000 + ((c - $D800) shl 10) + (Ord(w[i + 1]) - $DC00);
      Inc(i);
    end;
    if c < $80 then Result := Result + Chr(c)
    else if c < $800 then Result := Result + Chr($C0 or (c shr 6)) + Chr($80 or (c and $3F))
    else if c < $10000 then
      Result := Result + Chr($E0 or (c shr 12)) + Chr($80 or ((c shr 6) and $3F)) + Chr($80 or (c and $3F))
    else
      Result := Result + Chr($F0 or (c shr 18)) + Chr($80 or ((c shr 12) and $3F)) +
        Chr($80 or ((c shr 6) and $3F)) + Chr($80 or (c and $3F));
    Inc(i);
  end;
end;

function ReadInt64(const s: string): Int64;
var
  code: Integer;
begin
  Val(s, Result, code);
  if code <> 0 then Fail('integer: ' + s);
end;

function ReadDouble(const s: string): Double;
var
  code: Integer;
begin
  if s = 'nan' then Exit(NaN);
  if s = 'inf' then Exit(Infinity);
  if s = '-inf' then Exit(NegInfinity);
  Val(s, Result, code);
  if code <> 0 then Fail('float: ' + s);
end;

function ParseValue(const tok: string): Variant; forward;

function ParseArray(const body: string): Variant;
var
  parts: array of string;
  i, depth: Integer;
  cur: string;
  inQuote: Boolean;
begin
  parts := nil;
  cur := '';
  inQuote := False;
  depth := 0;
  for i := 1 to Length(body) do
  begin
    if body[i] = '''' then inQuote := not inQuote;
    if (body[i] = ',') and not inQuote and (depth = 0) then
    begin
      SetLength(parts, Length(parts) + 1);
      parts[High(parts)] := cur;
      cur := '';
    end
    else
      cur := cur + body[i];
  end;
  if cur <> '' then
  begin
    SetLength(parts, Length(parts) + 1);
    parts[High(parts)] := cur;
  end;
  Result := VarArrayCreate([0, Length(parts) - 1], varVariant);
  for i := 0 to High(parts) do
    Result[i] := ParseValue(parts[i]);
end;

function ParseValue(const tok: string): Variant;
var
  kind, lit: string;
  p: Integer;
  curr: Currency;
  d: TVarData;
begin
  if tok = 'empty' then Exit(Unassigned);
  if tok = 'null' then Exit(Null);
  p := Pos(':', tok);
  if p = 0 then Fail('value: ' + tok);
  kind := Copy(tok, 1, p - 1);
  lit := Copy(tok, p + 1, MaxInt);
  { The type codes are set by hand so that no conversion of the compiler's
    own choosing stands between the case and the value. }
  VarClear(Result);
  d := TVarData(Result);
  if kind = 'i' then begin d.vType := varInteger; d.vInteger := ReadInt64(lit); end
  else if kind = 'si' then begin d.vType := varSmallint; d.vSmallInt := ReadInt64(lit); end
  else if kind = 'sh' then begin d.vType := varShortInt; d.vShortInt := ReadInt64(lit); end
  else if kind = 'b' then begin d.vType := varByte; d.vByte := ReadInt64(lit); end
  else if kind = 'w' then begin d.vType := varWord; d.vWord := ReadInt64(lit); end
  else if kind = 'lw' then begin d.vType := varLongWord; d.vLongWord := ReadInt64(lit); end
  else if kind = 'i64' then begin d.vType := varInt64; d.vInt64 := ReadInt64(lit); end
  else if kind = 'q' then begin d.vType := varQWord; d.vQWord := StrToQWord(lit); end
  else if kind = 'sg' then begin d.vType := varSingle; d.vSingle := ReadDouble(lit); end
  else if kind = 'd' then begin d.vType := varDouble; d.vDouble := ReadDouble(lit); end
  else if kind = 'dt' then begin d.vType := varDate; d.vDate := ReadDouble(lit); end
  else if kind = 'bool' then begin d.vType := varBoolean; d.vBoolean := lit = 'true'; end
  else if kind = 'err' then begin d.vType := varError; d.vError := HRESULT(ReadInt64(lit)); end;
  if d.vType <> varEmpty then
  begin
    TVarData(Result) := d;
    Exit;
  end;
  if kind = 'c' then
  begin
    curr := StrToCurr(lit, LiteralSettings);
    Result := curr;
  end
  else if kind = 's' then Result := Unquote(lit)
  else if kind = 'ws' then Result := WideLiteral(Unquote(lit))
  else if kind = 'arr' then Result := ParseArray(lit)
  else Fail('kind: ' + kind);
end;

function DoubleBits(d: Double): string;
begin
  Result := IntToHex(PInt64(@d)^, 16);
end;

function Render(const v: Variant): string;
var
  i: Integer;
  c: Currency;
begin
  case TVarData(v).vType and varTypeMask of
    varEmpty, varNull: Result := '';
    varSmallint: Result := IntToStr(TVarData(v).vSmallInt);
    varInteger: Result := IntToStr(TVarData(v).vInteger);
    varSingle: Result := DoubleBits(TVarData(v).vSingle);
    varDouble: Result := DoubleBits(TVarData(v).vDouble);
    varDate: Result := DoubleBits(TVarData(v).vDate);
    varCurrency:
      begin
        c := TVarData(v).vCurrency;
        Result := IntToStr(PInt64(@c)^);
      end;
    varOleStr: Result := ToUtf8(WideString(Pointer(TVarData(v).vOleStr)));
    varError: Result := IntToStr(TVarData(v).vError);
    varBoolean: if TVarData(v).vBoolean then Result := 'True' else Result := 'False';
    varShortInt: Result := IntToStr(TVarData(v).vShortInt);
    varByte: Result := IntToStr(TVarData(v).vByte);
    varWord: Result := IntToStr(TVarData(v).vWord);
    varLongWord: Result := IntToStr(TVarData(v).vLongWord);
    varInt64: Result := IntToStr(TVarData(v).vInt64);
    varQWord: Result := IntToStr(TVarData(v).vQWord);
    varString: Result := AnsiString(TVarData(v).vString);
  else
    Result := '?';
  end;
  if VarIsArray(v) then
  begin
    Result := '[';
    for i := VarArrayLowBound(v, 1) to VarArrayHighBound(v, 1) do
    begin
      if i > VarArrayLowBound(v, 1) then Result := Result + ',';
      Result := Result + IntToStr(VarType(v[i])) + ':' + Render(v[i]);
    end;
    Result := Result + ']';
  end;
end;

function RenderVariant(const v: Variant): string;
begin
  Result := IntToStr(VarType(v)) + ':' + Render(v);
end;

function BoolText(b: Boolean): string;
begin
  if b then Result := 'True' else Result := 'False';
end;

function Binary(const a, b: Variant; const op: string; out plain: string): Variant;
begin
  plain := '';
  Result := Unassigned;
  if op = '+' then Result := a + b
  else if op = '-' then Result := a - b
  else if op = '*' then Result := a * b
  else if op = '/' then Result := a / b
  else if op = 'div' then Result := a div b
  else if op = 'mod' then Result := a mod b
  else if op = 'shl' then Result := a shl b
  else if op = 'shr' then Result := a shr b
  else if op = 'and' then Result := a and b
  else if op = 'or' then Result := a or b
  else if op = 'xor' then Result := a xor b
  else if op = '=' then plain := BoolText(a = b)
  else if op = '<>' then plain := BoolText(a <> b)
  else if op = '<' then plain := BoolText(a < b)
  else if op = '<=' then plain := BoolText(a <= b)
  else if op = '>' then plain := BoolText(a > b)
  else if op = '>=' then plain := BoolText(a >= b)
  else if op = 'cmp' then
    case VarCompareValue(a, b) of
      vrLessThan: plain := 'LT';
      vrEqual: plain := 'EQ';
      vrGreaterThan: plain := 'GT';
      vrNotEqual: plain := 'NE';
    end
  else Fail('operator: ' + op);
end;

function Evaluate(const toks: TStringArray; first: Integer; out plain: string): Variant;
var
  n: Integer;
begin
  plain := '';
  n := Length(toks) - first;
  if (n = 2) and (toks[first] = 'neg') then Result := -ParseValue(toks[first + 1])
  else if (n = 2) and (toks[first] = 'not') then Result := not ParseValue(toks[first + 1])
  else if (n = 3) and (toks[first] = 'cast') then
    Result := VarAsType(ParseValue(toks[first + 1]), ReadInt64(toks[first + 2]))
  else if n = 3 then Result := Binary(ParseValue(toks[first]), ParseValue(toks[first + 2]), toks[first + 1], plain)
  else if n = 1 then Result := ParseValue(toks[first])
  else Fail('shape');
end;

function Convert(const word: string; const v: Variant): string;
var
  c: Currency;
begin
  if word = 'toint' then Result := IntToStr(Integer(v))
  else if word = 'toi64' then Result := IntToStr(Int64(v))
  else if word = 'toqw' then Result := IntToStr(QWord(v))
  else if word = 'todbl' then Result := DoubleBits(Double(v))
  else if word = 'tocur' then
  begin
    c := Currency(v);
    Result := IntToStr(PInt64(@c)^);
  end
  else if word = 'tobool' then Result := BoolText(Boolean(v))
  else if word = 'todate' then Result := DoubleBits(VarToDateTime(v))
  else if word = 'tostr' then Result := VarToStr(v)
  else if word = 'tows' then Result := ToUtf8(WideString(v))
  else Fail('word: ' + word);
end;

function IsWord(const s: string): Boolean;
begin
  Result := (s = 'toint') or (s = 'toi64') or (s = 'toqw') or (s = 'todbl') or (s = 'tocur') or
    (s = 'tobool') or (s = 'todate') or (s = 'tostr') or (s = 'tows');
end;

function Answer(const line: string): string;
var
  toks: TStringArray;
  v: Variant;
  plain: string;
begin
  { A failed operation may leave the floating-point unit's flags set. }
  ClearExceptions(False);
  toks := Tokenize(line);
  if Length(toks) = 0 then Fail('empty line');
  if (Length(toks) = 3) and (toks[0] = 'set') and (toks[1] = 'decimal') then
  begin
    Settings.DecimalSeparator := toks[2][1];
    DefaultFormatSettings.DecimalSeparator := toks[2][1];
    Exit('ok');
  end;
  try
    if IsWord(toks[0]) then
    begin
      v := Evaluate(toks, 1, plain);
      if plain <> '' then Fail('a word before a comparison');
      Result := '=' + Convert(toks[0], v);
    end
    else
    begin
      v := Evaluate(toks, 0, plain);
      if plain <> '' then Result := '=' + plain else Result := RenderVariant(v);
    end;
  except
    on e: Exception do Result := 'E:' + e.ClassName + ':' + e.Message;
  end;
end;

procedure SetUpSettings;
begin
  DefaultFormatSettings.DecimalSeparator := '.';
  DefaultFormatSettings.ThousandSeparator := ' ';
  DefaultFormatSettings.DateSeparator := '.';
  DefaultFormatSettings.TimeSeparator := ':';
  DefaultFormatSettings.ShortDateFormat := 'dd.mm.yyyy';
  DefaultFormatSettings.LongDateFormat := 'd mmmm yyyy';
  DefaultFormatSettings.ShortTimeFormat := 'hh:nn';
  DefaultFormatSettings.LongTimeFormat := 'hh:nn:ss';
  DefaultFormatSettings.TwoDigitYearCenturyWindow := 50;
  Settings := DefaultFormatSettings;
  LiteralSettings := DefaultFormatSettings;
end;

var
  line: string;
begin
  NullStrictConvert := False;
  SetUpSettings;
  while not EOF(Input) do
  begin
    ReadLn(line);
    WriteLn(Answer(line));
  end;
end.
