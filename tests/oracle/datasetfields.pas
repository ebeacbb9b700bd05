{ Field values through the class library's field classes, one case per line on
  standard input, one answer line per case on standard output.

  A case is  settings|type|size|properties|setter|value
    settings    lib (the library's defaults) or ru (comma decimals, dd.mm.yyyy)
    type        the ordinal of the field type
    size        the field size (0 for types without one)
    properties  name=value pairs parted by "~", set through type information
    setter      AsString, AsInteger, AsLargeInt, AsFloat, AsCurrency, AsBoolean,
                AsDateTime, Text, ValueS (a text Variant), ValueI (an integer
                Variant), ValueF (a float Variant), ValueB, Clear or none
    value       the value given to the setter

  The field is the only one of an in-memory data set that has just appended a
  record. The answer lists the outcome of the setter and every reading:
    set=<ok or the exception>;s=..;i=..;l=..;f=..;c=..;b=..;d=..;dt=<DisplayText>;
    t=<Text>;n=<IsNull>;vt=<VarType of Value>;v=<Value as text>
  with floats written by FloatToStr with a point, and a reading that raises
  written as E:<class>:<message>. }
program DataSetFieldsOracle;

{$mode objfpc}
{$H+}

uses
  SysUtils, Classes, DB, BufDataset, Variants, TypInfo;

var
  Line: string;
  Parts: TStringList;
  Invariant: TFormatSettings;
  { The settings as the program starts: the library's own. FormatSettings is
    the same record as DefaultFormatSettings, so a copy is kept. }
  LibrarySettings: TFormatSettings;

function Err(E: Exception): string;
begin
  Result := 'E:' + E.ClassName + ':' + E.Message;
end;

procedure UseSettings(const Name: string);
begin
  FormatSettings := LibrarySettings;
  if Name = 'ru' then
  begin
    FormatSettings.DecimalSeparator := ',';
    FormatSettings.ThousandSeparator := ' ';
    FormatSettings.DateSeparator := '.';
    FormatSettings.TimeSeparator := ':';
    FormatSettings.ShortDateFormat := 'dd.mm.yyyy';
    FormatSettings.LongTimeFormat := 'hh:nn:ss';
    FormatSettings.ShortTimeFormat := 'hh:nn';
    FormatSettings.CurrencyString := #$F0'.';  { windows-1251 }
    FormatSettings.CurrencyFormat := 3;
    FormatSettings.NegCurrFormat := 8;
    FormatSettings.CurrencyDecimals := 2;
  end;
end;

function Run(const Settings: string; FieldType: TFieldType; Size: Integer;
  const Props, Setter, Value: string): string;
var
  ds: TBufDataset;
  f: TField;
  i: Integer;
  pair: string;
  p: Integer;

  procedure Add(const Key, Text: string);
  begin
    Result := Result + ';' + Key + '=' + Text;
  end;

begin
  UseSettings(Settings);
  ds := TBufDataset.Create(nil);
  try
    ds.FieldDefs.Add('X', FieldType, Size);
    ds.CreateDataset;
    f := ds.Fields[0];
    Parts.Delimiter := '~';
    Parts.StrictDelimiter := True;
    Parts.DelimitedText := Props;
    for i := 0 to Parts.Count - 1 do
    begin
      pair := Parts[i];
      if pair = '' then Continue;
      p := Pos('=', pair);
      SetPropValue(f, Copy(pair, 1, p - 1), Copy(pair, p + 1, MaxInt));
    end;
    ds.Append;
    try
      if Setter = 'AsString' then f.AsString := Value
      else if Setter = 'AsInteger' then f.AsInteger := StrToInt(Value)
      else if Setter = 'AsLargeInt' then f.AsLargeInt := StrToInt64(Value)
      else if Setter = 'AsFloat' then f.AsFloat := StrToFloat(Value, Invariant)
      else if Setter = 'AsCurrency' then f.AsCurrency := StrToCurr(Value, Invariant)
      else if Setter = 'AsBoolean' then f.AsBoolean := Value = '1'
      else if Setter = 'AsDateTime' then f.AsDateTime := StrToFloat(Value, Invariant)
      else if Setter = 'Text' then f.Text := Value
      else if Setter = 'ValueS' then f.Value := Value
      else if Setter = 'ValueI' then f.Value := StrToInt(Value)
      else if Setter = 'ValueF' then f.Value := StrToFloat(Value, Invariant)
      else if Setter = 'ValueB' then f.Value := Value = '1'
      else if Setter = 'Clear' then f.Clear;
      Result := 'set=ok';
    except
      on E: Exception do Result := 'set=' + Err(E);
    end;
    try Add('s', f.AsString); except on E: Exception do Add('s', Err(E)); end;
    try Add('i', IntToStr(f.AsInteger)); except on E: Exception do Add('i', Err(E)); end;
    try Add('l', IntToStr(f.AsLargeInt)); except on E: Exception do Add('l', Err(E)); end;
    try Add('f', FloatToStr(f.AsFloat, Invariant)); except on E: Exception do Add('f', Err(E)); end;
    try Add('c', CurrToStr(f.AsCurrency, Invariant)); except on E: Exception do Add('c', Err(E)); end;
    try Add('b', BoolToStr(f.AsBoolean, '1', '0')); except on E: Exception do Add('b', Err(E)); end;
    try Add('d', FloatToStr(f.AsDateTime, Invariant)); except on E: Exception do Add('d', Err(E)); end;
    try Add('dt', f.DisplayText); except on E: Exception do Add('dt', Err(E)); end;
    try Add('t', f.Text); except on E: Exception do Add('t', Err(E)); end;
    Add('n', BoolToStr(f.IsNull, '1', '0'));
    try
      Add('vt', IntToStr(VarType(f.Value)));
      if VarIsFloat(f.Value) then Add('v', FloatToStr(Double(f.Value), Invariant))
      else Add('v', VarToStr(f.Value));
    except on E: Exception do Add('vt', Err(E)); end;
  except
    on E: Exception do Result := 'setup=' + Err(E);
  end;
  ds.Free;
end;

var
  Fields: TStringList;
begin
  LibrarySettings := FormatSettings;
  Invariant := FormatSettings;
  Invariant.DecimalSeparator := '.';
  Invariant.ThousandSeparator := ',';
  Parts := TStringList.Create;
  Fields := TStringList.Create;
  Fields.Delimiter := '|';
  Fields.StrictDelimiter := True;
  while not EOF(Input) do
  begin
    ReadLn(Line);
    Fields.DelimitedText := Line;
    while Fields.Count < 6 do Fields.Add('');
    WriteLn(Run(Fields[0], TFieldType(StrToInt(Fields[1])), StrToInt(Fields[2]), Fields[3],
      Fields[4], Fields[5]));
  end;
end.
