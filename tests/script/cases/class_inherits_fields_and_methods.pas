program p;
type
  TBase = class
    FValue: Integer;
    procedure Store(v: Integer);
  end;
  TDerived = class(TBase)
    FExtra: Integer;
    function Total: Integer;
  end;

procedure TBase.Store(v: Integer);
begin
  FValue := v;
end;

function TDerived.Total: Integer;
begin
  Result := FValue + FExtra;
end;

var d: TDerived;
begin
  d := New('TDerived');
  d.Store(5);
  d.FExtra := 3;
  Print(d.Total);
  Free(d);
end.
