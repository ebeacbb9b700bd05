program p;
{ a variable or a parameter tested as the condition itself of if, while
  and repeat: booleans, and numbers and texts by the conversion of values
  to booleans, up to a text that does not convert }

function CountWhile(limit: Integer): Integer;
var going: Boolean;
begin
  Result := 0;
  going := True;
  while going do
  begin
    Result := Result + 1;
    if Result >= limit then going := False;
  end;
end;

function CountUntil(limit: Integer): Integer;
var done: Boolean;
begin
  Result := 0;
  repeat
    Result := Result + 1;
    done := Result >= limit;
  until done;
end;

function Truth(flag: Variant): String;
var v: Variant;
begin
  v := flag;
  if v then Result := 'yes' else Result := 'no';
  if flag then Result := Result + '+yes' else Result := Result + '+no';
end;

var e: Variant;
begin
  Print(CountWhile(5));
  Print(CountWhile(0));
  Print(CountUntil(3));
  Print(CountUntil(-1));
  Print(Truth(True));
  Print(Truth(False));
  Print(Truth(0));
  Print(Truth(7));
  Print(Truth(0.5));
  Print(Truth('True'));
  Print(Truth('false'));
  Print(Truth('0'));
  Print(Truth(e));
  Print(Truth('abc'));
end.
